-- A regression model (y = 1 + 2x) whose text, with a comment of 600,000
-- characters, takes 1 MB and more in UTF-16: its texts have mapped pages of
-- their own, which the sweep makes fail as it does the heap's allocations.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('big', DM_impRegModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1"><Header copyright="test"/><!--' || hex(zeroblob(300000)) || '-->
<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/><DataField name="y" optype="continuous"/></DataDictionary>
<RegressionModel modelName="big" functionName="regression" modelType="linearRegression" targetFieldName="y">
<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>
<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/></RegressionTable>
</RegressionModel></PMML>'));
SELECT CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, '<row><column name="x">3</column></row>')) * 1000) AS INTEGER),
       CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, '<row><column name="x">-0.5</column></row>')) * 1000) AS INTEGER)
FROM models m WHERE m.name = 'big';
SELECT length(DM_expRegModel(model)) > 600000 FROM models;
