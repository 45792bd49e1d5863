-------------------------------------------------------------------------------
--- Load model in churn.xml into table QRXMX.REGRESSIONMODELS
--- using modelname Churn. 
--- Modelname and tablename get default values. 
--- You can change these values if necessary 
-------------------------------------------------------------------------------

INSERT INTO QRXMX.REGRESSIONMODELS VALUES
('Churn', QRXMX.DM_impRegFile('###ABSOLUTE_PATH###churn.xml'));


-------------------------------------------------------------------------------
--- Create table Resulttable 
-------------------------------------------------------------------------------

DROP TABLE Resulttable;

CREATE TABLE Resulttable (
               Record_id   INTEGER,
               Fitted      FLOAT
);


------------------------------------------------------------------------------
--- Start ScoringServices with DM_applData
--- Create temporary view Resultview 
------------------------------------------------------------------------------

DROP VIEW Resultview;

CREATE VIEW Resultview ( Id , Result ) AS
    SELECT
        data.###RECORDID###,
        QRXMX.DM_applyRegModel(models.MODEL,
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        QRXMX.DM_applData(
        'AGE',       data."AGE"),
        'GENDER',    data."GENDER"),
        'MEMBER',    data."MEMBER"),
        'INCOME',    data."INCOME"),
        'CHILDREN',  data."CHILDREN"))
    FROM QRXMX.REGRESSIONMODELS models, ###TABLENAME### data
    WHERE models.MODELNAME = 'Churn';


------------------------------------------------------------------------------
--- Use view Resultview to score data and 
--- write result into table Resulttable 
------------------------------------------------------------------------------

INSERT INTO Resulttable
SELECT Id,
       QRXMX.DM_getPredValue( Result )
FROM Resultview;