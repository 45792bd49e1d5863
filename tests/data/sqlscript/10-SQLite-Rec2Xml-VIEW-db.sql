------------------------------------------------------------------------------
--- Start ScoringServices with Rec2Xml
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        DM_applyClusModel(models.PMMLDATA,
        DM_impApplData(
        REC2XML(1,'COLATTVAL','',
          data."AGE",
          data."GENDER",
          data."MEMBER",
          data."INCOME",
          data."CHILDREN"))) AS Result
    FROM MYSCHEMA_MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn'
)
SELECT
-- add any columns from input data
       DM_getClusterID( Result ) AS ClusterID,
       DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;