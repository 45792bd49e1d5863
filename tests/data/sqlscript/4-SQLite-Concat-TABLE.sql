-------------------------------------------------------------------------------
--- Load model in churn.xml into table QRXMX_CLASSIFMODELS
--- using modelname Churn. 
--- Modelname and tablename get default values. 
--- You can change these values if necessary 
--- Replace ###ABSOLUTE_PATH### by the model file's directory on the server, 
--- with its final /: the server's QRX_MX_FILE_DIR or one below it. 
-------------------------------------------------------------------------------

INSERT INTO QRXMX_CLASSIFMODELS VALUES
('Churn', DM_impClasFile('###ABSOLUTE_PATH###churn.xml'));


-------------------------------------------------------------------------------
--- Create table Resulttable 
-------------------------------------------------------------------------------

DROP TABLE IF EXISTS Resulttable;

CREATE TABLE Resulttable (
               Record_id  INTEGER,
               Pred_value VARCHAR(100),
               Confidence FLOAT
);


------------------------------------------------------------------------------
--- Start ScoringServices with Concat
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
--- and ###RECORDID### by its column that identifies a record (an INTEGER) 
------------------------------------------------------------------------------

DROP VIEW IF EXISTS Resultview;

CREATE VIEW Resultview ( Id , Result ) AS
    SELECT
        data.###RECORDID###,
        DM_applyClasModel(models.MODEL,
        DM_impApplData(
        '<row>' ||
          '<column name="AGE"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."AGE" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="GENDER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."GENDER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."MEMBER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="INCOME"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."INCOME" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."CHILDREN" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
        '</row>' ))
    FROM QRXMX_CLASSIFMODELS models, ###TABLENAME### data
    WHERE models.MODELNAME = 'Churn';


------------------------------------------------------------------------------
--- Use view Resultview to score data and 
--- write result into table Resulttable 
------------------------------------------------------------------------------

INSERT INTO Resulttable
SELECT Id,
       DM_getPredClass( Result ),
       DM_getConfidence( Result )
FROM Resultview;