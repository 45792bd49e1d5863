-------------------------------------------------------------------------------
--- Load model in churn.xml into table CLASSIFMODELS
--- using modelname Churn. 
--- Modelname and tablename get default values. 
--- You can change these values if necessary 
--- Replace ###ABSOLUTE_PATH### by the model file's directory on the server, 
--- with its final /: the server's QRX_MX_FILE_DIR or one below it. 
-------------------------------------------------------------------------------

INSERT INTO CLASSIFMODELS VALUES
('Churn', QRXMX.DM_impClasFile('###ABSOLUTE_PATH###churn.xml'));


-------------------------------------------------------------------------------
--- Create table Resulttable 
-------------------------------------------------------------------------------

DROP TABLE Resulttable;

CREATE TABLE Resulttable (
               Record_id  INTEGER,
               Pred_value VARCHAR2(100),
               Confidence FLOAT
);


------------------------------------------------------------------------------
--- Start ScoringServices with Concat
--- Create temporary view Resultview 
--- Replace ###TABLENAME### by the table with the records to score 
--- and ###RECORDID### by its column that identifies a record (an INTEGER) 
------------------------------------------------------------------------------

CREATE OR REPLACE VIEW Resultview ( Id , Result ) AS
    SELECT
        data.###RECORDID###,
        QRXMX.DM_applyClasModel(models.MODEL,
        QRXMX.DM_impApplData(
        '<row>' ||
          '<column name="AGE"' || NVL2( data."AGE" ,'>'|| REPLACE(REPLACE(REPLACE(REPLACE(data."AGE", CHR(38), CHR(38) || 'amp;'), '<', CHR(38) || 'lt;'), '>', CHR(38) || 'gt;'), '"', CHR(38) || 'quot;') , ' null="true">') || '</column>'||
          '<column name="GENDER"' || NVL2( data."GENDER" ,'>'|| REPLACE(REPLACE(REPLACE(REPLACE(data."GENDER", CHR(38), CHR(38) || 'amp;'), '<', CHR(38) || 'lt;'), '>', CHR(38) || 'gt;'), '"', CHR(38) || 'quot;') , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || NVL2( data."MEMBER" ,'>'|| REPLACE(REPLACE(REPLACE(REPLACE(data."MEMBER", CHR(38), CHR(38) || 'amp;'), '<', CHR(38) || 'lt;'), '>', CHR(38) || 'gt;'), '"', CHR(38) || 'quot;') , ' null="true">') || '</column>'||
          '<column name="INCOME"' || NVL2( data."INCOME" ,'>'|| REPLACE(REPLACE(REPLACE(REPLACE(data."INCOME", CHR(38), CHR(38) || 'amp;'), '<', CHR(38) || 'lt;'), '>', CHR(38) || 'gt;'), '"', CHR(38) || 'quot;') , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || NVL2( data."CHILDREN" ,'>'|| REPLACE(REPLACE(REPLACE(REPLACE(data."CHILDREN", CHR(38), CHR(38) || 'amp;'), '<', CHR(38) || 'lt;'), '>', CHR(38) || 'gt;'), '"', CHR(38) || 'quot;') , ' null="true">') || '</column>'||
        '</row>' ))
    FROM CLASSIFMODELS models, ###TABLENAME### data
    WHERE models.MODELNAME = 'Churn';

------------------------------------------------------------------------------
--- Create a temporary table to speed up the scoring run 
------------------------------------------------------------------------------

CREATE GLOBAL TEMPORARY TABLE temp (
              id        integer,
              result    varchar2(4000)
);

INSERT INTO temp SELECT Id, Result FROM Resultview;



------------------------------------------------------------------------------
--- Use temporary table temp to score data and 
--- write result into table Resulttable 
------------------------------------------------------------------------------

INSERT INTO Resulttable
SELECT Id,
       QRXMX.DM_getPredClass( Result ),
       QRXMX.DM_getConfidence( Result )
FROM temp;


------------------------------------------------------------------------------
--- drop temporary table
------------------------------------------------------------------------------

DROP TABLE temp;
