-------------------------------------------------------------------------------
--- Load model in churn.xml into table QRXMX.REGRESSIONMODELS
--- using modelname Churn. 
--- Modelname and tablename get default values. 
--- You can change these values if necessary 
--- Replace ###ABSOLUTE_PATH### by the model file's directory on the server, 
--- with its final /: the server's QRX_MX_FILE_DIR or one below it. 
-------------------------------------------------------------------------------

INSERT INTO QRXMX.REGRESSIONMODELS VALUES
('Churn', QRXMX.DM_impRegFile('###ABSOLUTE_PATH###churn.xml'));


-------------------------------------------------------------------------------
--- Create table Resulttable 
-------------------------------------------------------------------------------

DROP TABLE Resulttable;

CREATE TABLE Resulttable (
               Record_id   INTEGER,
               Pred_value  FLOAT
);


------------------------------------------------------------------------------
--- Start ScoringServices with Concat
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
--- and ###RECORDID### by its column that identifies a record (an INTEGER) 
------------------------------------------------------------------------------

DROP VIEW Resultview;

CREATE VIEW Resultview ( Id , Result ) AS
    SELECT
        data.###RECORDID###,
        QRXMX.DM_applyRegModel(models.MODEL,
        QRXMX.DM_impApplData(
        '<row>' ||
          '<column name="AGE"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."AGE" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="GENDER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."GENDER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."MEMBER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="INCOME"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."INCOME" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."CHILDREN" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
        '</row>' ))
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