-------------------------------------------------------------------------------
--- Load model in churn.xml into table QRXMX.REGRESSIONMODELS
--- using modelname Churn. 
--- Modelname and tablename get default values. 
--- You can change these values if necessary 
-------------------------------------------------------------------------------

INSERT INTO QRXMX.REGRESSIONMODELS VALUES
('Churn', QRXMX.DM_impRegFile('###ABSOLUTE_PATH###churn.xml'));


------------------------------------------------------------------------------
--- Start ScoringServices with Concat
--- Create temporary view Resultview 
------------------------------------------------------------------------------

WITH ScoringView
AS (
    SELECT
        data.*,
        QRXMX.DM_applyRegModel(models.MODEL,
        QRXMX.DM_impApplData(
        '<row>' ||
          '<column name="AGE"' || COALESCE('>'|| CHAR(data."AGE") , ' null="true">') || '</column>'||
          '<column name="GENDER"' || COALESCE('>'|| CHAR(data."GENDER") , ' null="true">') || '</column>'||
          '<column name="MEMBER"' || COALESCE('>'|| CHAR(data."MEMBER") , ' null="true">') || '</column>'||
          '<column name="INCOME"' || COALESCE('>'|| CHAR(data."INCOME") , ' null="true">') || '</column>'||
          '<column name="CHILDREN"' || COALESCE('>'|| CHAR(data."CHILDREN") , ' null="true">') || '</column>'||
        '</row>' )) AS Result
    FROM QRXMX.REGRESSIONMODELS models, ###TABLENAME### data
    WHERE models.MODELNAME = 'Churn'
)
SELECT
-- add any columns from input data
       QRXMX.DM_getPredValue( Result ) AS PredValue
FROM ScoringView;