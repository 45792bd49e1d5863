------------------------------------------------------------------------------
--- Start ScoringServices with Rec2Xml
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        QRXMX.DM_applyClusModel(models.PMMLDATA,
        QRXMX.DM_impApplData(
        REC2XML(1,'COLATTVAL','',
          data."AGE",
          data."GENDER",
          data."MEMBER",
          data."INCOME",
          data."CHILDREN"))) AS Result
    FROM MYSCHEMA.MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn'
)
SELECT
-- add any columns from input data
       QRXMX.DM_getClusterID( Result ) AS ClusterID,
       QRXMX.DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;