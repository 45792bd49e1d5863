------------------------------------------------------------------------------
--- Start ScoringServices with Concat
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        DM_applyClusModel(models.PMMLDATA,
        DM_impApplData(
        '<row>' ||
          '<column name="AGE"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."AGE" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="GENDER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."GENDER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."MEMBER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="INCOME"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."INCOME" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."CHILDREN" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
        '</row>' )) AS Result
    FROM MYSCHEMA_MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn'
)
SELECT
-- add any columns from input data
       DM_getClusterID( Result ) AS ClusterID,
       DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;