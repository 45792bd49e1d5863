-- A model opened pinned under an alias serves the alias apply; the list of
-- open models shows it; closing it by its id ends the alias. The script
-- starts from an empty cache, even in a process that has run it before.
SELECT DM_closeAllModels(1);
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('lin', DM_impRegModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1"><Header copyright="test"/>
<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/><DataField name="y" optype="continuous"/></DataDictionary>
<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">
<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>
<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/></RegressionTable>
</RegressionModel></PMML>'));
CREATE TABLE opened (id BIGINT);
INSERT INTO opened SELECT DM_openRegModel(model, 'a1', 1) FROM models;
SELECT COUNT(*) FROM opened WHERE id IS NOT NULL;
SELECT CAST(ROUND(DM_getPredValue(DM_applyRegModelAlias('a1', '<row><column name="x">2</column></row>')) * 1000) AS INTEGER);
SELECT name, alias, pinned FROM DM_getOpenModels() ORDER BY name;
SELECT CASE WHEN DM_openRegModel(model, 'a2', 0) IS NULL THEN 'NULL' ELSE 'id' END FROM models;
SELECT DM_closeModel(id) FROM opened;
SELECT DM_closeModel(id) FROM opened;
SELECT CASE WHEN DM_applyRegModelAlias('a1', '<row><column name="x">2</column></row>') IS NULL THEN 'NULL' ELSE 'value' END;
SELECT COUNT(*) FROM DM_getOpenModels() WHERE alias = 'a1';
