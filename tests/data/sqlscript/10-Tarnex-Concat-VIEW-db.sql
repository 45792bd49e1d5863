------------------------------------------------------------------------------
--- Start ScoringServices with Concat
--- Create temporary view Resultview 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        QRXMX.DM_applyClusModel(models.PMMLDATA,
        QRXMX.DM_impApplData(
        '<row>' ||
          '<column name="AGE"' || COALESCE('>'|| CHAR(data."AGE") , ' null="true">') || '</column>'||
          '<column name="GENDER"' || COALESCE('>'|| CHAR(data."GENDER") , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || COALESCE('>'|| CHAR(data."MEMBER") , ' null="true">') || '</column>'||
          '<column name="INCOME"' || COALESCE('>'|| CHAR(data."INCOME") , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || COALESCE('>'|| CHAR(data."CHILDREN") , ' null="true">') || '</column>'||
        '</row>' )) AS Result
    FROM MYSCHEMA.MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn'
)
SELECT
-- add any columns from input data
       QRXMX.DM_getClusterID( Result ) AS ClusterID,
       QRXMX.DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;