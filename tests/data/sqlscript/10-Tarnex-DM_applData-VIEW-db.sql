------------------------------------------------------------------------------
--- Start ScoringServices with DM_applData
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        QRXMX.DM_applyClusModel(models.PMMLDATA,
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        'AGE',       data."AGE"),
        'GENDER',    data."GENDER"),
        'MEMBER',    data."MEMBER"),
        'INCOME',    data."INCOME"),
        'CHILDREN',  data."CHILDREN")) AS Result
    FROM MYSCHEMA.MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn'
)
SELECT
-- add any columns from input data
       QRXMX.DM_getClusterID( Result ) AS ClusterID,
       QRXMX.DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;