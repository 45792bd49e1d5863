-- The model cache of the session's backend: a model opened under an alias
-- is listed, scored by its alias, and closed again.
CREATE TABLE model AS SELECT DM_impRegModel(
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>') AS m;
SELECT count(*) FROM DM_getOpenModels();
CREATE TEMP TABLE opened AS SELECT DM_openRegModel(m, 'lin', 1) AS id FROM model;
SELECT id > 0 FROM opened;
SELECT name, alias, owner = current_user, pinned, usecount FROM DM_getOpenModels();
SELECT DM_getPredValue(DM_applyRegModelAlias('lin', '<row><column name="x">' || x || '</column></row>'))
  FROM (VALUES (1), (2.5)) AS t(x) ORDER BY x;
SELECT DM_getPredValue(DM_applyRegModelAlias('other', '<row><column name="x">1</column></row>')) IS NULL;
SELECT proparallel FROM pg_proc WHERE proname IN ('dm_openregmodel', 'dm_getopenmodels', 'dm_applyregmodelalias') ORDER BY proname;
SELECT DM_closeAllModels(0);
SELECT count(*) FROM DM_getOpenModels();
SELECT DM_closeModel(id) FROM opened;
SELECT count(*) FROM DM_getOpenModels();
