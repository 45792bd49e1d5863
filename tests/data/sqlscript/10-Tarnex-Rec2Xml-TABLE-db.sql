-------------------------------------------------------------------------------
--- Create table Resulttable 
-------------------------------------------------------------------------------

DROP TABLE Resulttable;

CREATE TABLE Resulttable (
               Record_id  INTEGER,
               Clus_id    INTEGER,
               Score      FLOAT
);


------------------------------------------------------------------------------
--- Start ScoringServices with Rec2Xml
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
--- and ###RECORDID### by its column that identifies a record (an INTEGER) 
------------------------------------------------------------------------------

DROP VIEW Resultview;

CREATE VIEW Resultview ( Id , Result ) AS
    SELECT
        data.###RECORDID###,
        QRXMX.DM_applyClusModel(models.PMMLDATA,
        QRXMX.DM_impApplData(
        REC2XML(1,'COLATTVAL','',
          data."AGE",
          data."GENDER",
          data."MEMBER",
          data."INCOME",
          data."CHILDREN")))
    FROM MYSCHEMA.MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn';


------------------------------------------------------------------------------
--- Use view Resultview to score data and 
--- write result into table Resulttable 
------------------------------------------------------------------------------

INSERT INTO Resulttable
SELECT Id,
       QRXMX.DM_getClusterID( Result ),
       QRXMX.DM_getClusScore( Result )
FROM Resultview;