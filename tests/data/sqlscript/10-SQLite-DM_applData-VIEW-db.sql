------------------------------------------------------------------------------
--- Start ScoringServices with DM_applData
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        DM_applyClusModel(models.PMMLDATA,
        DM_applData(
        DM_applData(
        DM_applData(
        DM_applData(
        DM_applData(
        'AGE',       data."AGE"),
        'GENDER',    data."GENDER"),
        'MEMBER',    data."MEMBER"),
        'INCOME',    data."INCOME"),
        'CHILDREN',  data."CHILDREN")) AS Result
    FROM MYSCHEMA_MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn'
)
SELECT
-- add any columns from input data
       DM_getClusterID( Result ) AS ClusterID,
       DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;