-------------------------------------------------------------------------------
--- Load model in churn.xml into table QRXMX.CLUSTERMODELS
--- using modelname Churn. 
--- Modelname and tablename get default values. 
--- You can change these values if necessary 
-------------------------------------------------------------------------------

INSERT INTO QRXMX.CLUSTERMODELS VALUES
('Churn', QRXMX.DM_impClusFile('###ABSOLUTE_PATH###churn.xml'));


------------------------------------------------------------------------------
--- Start ScoringServices with DM_applData
--- Create temporary view Resultview 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        QRXMX.DM_applyClusModel(models.MODEL,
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
    FROM QRXMX.CLUSTERMODELS models, ###TABLENAME### data
    WHERE models.MODELNAME = 'Churn'
)
SELECT
-- add any columns from input data
       QRXMX.DM_getClusterID( Result ) AS ClusterID,
       QRXMX.DM_getClusScore( Result ) AS ClusScore
FROM ScoringView;