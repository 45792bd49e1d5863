-------------------------------------------------------------------------------
--- Create table Resulttable 
-------------------------------------------------------------------------------

DROP TABLE IF EXISTS Resulttable;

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

DROP VIEW IF EXISTS Resultview;

CREATE VIEW Resultview ( Id , Result ) AS
    SELECT
        data.###RECORDID###,
        DM_applyClusModel(models.PMMLDATA,
        DM_impApplData(
        REC2XML(1,'COLATTVAL','',
          data."AGE",
          data."GENDER",
          data."MEMBER",
          data."INCOME",
          data."CHILDREN")))
    FROM MYSCHEMA_MODELS models, ###TABLENAME### data
    WHERE models.NAME = 'Churn';


------------------------------------------------------------------------------
--- Use view Resultview to score data and 
--- write result into table Resulttable 
------------------------------------------------------------------------------

INSERT INTO Resulttable
SELECT Id,
       DM_getClusterID( Result ),
       DM_getClusScore( Result )
FROM Resultview;