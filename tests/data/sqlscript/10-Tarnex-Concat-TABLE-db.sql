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
--- Start ScoringServices with Concat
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
        '<row>' ||
          '<column name="AGE"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."AGE" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="GENDER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."GENDER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."MEMBER" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="INCOME"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."INCOME" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || COALESCE('>'|| REPLACE(REPLACE(REPLACE(REPLACE(CAST(data."CHILDREN" AS VARCHAR(32672)), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;') , ' null="true">') || '</column>'||
        '</row>' ))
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