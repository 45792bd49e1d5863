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
          '<column name="AGE"' || COALESCE('>'|| CAST(data."AGE" AS VARCHAR(32672)) , ' null="true">') || '</column>'||
          '<column name="GENDER"' || COALESCE('>'|| CAST(data."GENDER" AS VARCHAR(32672)) , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || COALESCE('>'|| CAST(data."MEMBER" AS VARCHAR(32672)) , ' null="true">') || '</column>'||
          '<column name="INCOME"' || COALESCE('>'|| CAST(data."INCOME" AS VARCHAR(32672)) , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || COALESCE('>'|| CAST(data."CHILDREN" AS VARCHAR(32672)) , ' null="true">') || '</column>'||
        '</row>' )) AS Result
    FROM MYSCHEMA_MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn'
)
SELECT
-- add any columns from input data
       DM_getClusterID( Result ) AS ClusterID,
       DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;