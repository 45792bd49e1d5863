-- What a function declares of its result holds: a function the planner may
-- fold, or send to another server, gives equal results for equal arguments;
-- one whose result can change between two calls with the same arguments is
-- VOLATILE.
CREATE TABLE pmml(t) AS VALUES (
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>');
-- An import stamps the stored model with the second it was made: the same
-- PMML a second later gives other bytes of the same model.
CREATE TABLE first AS SELECT DM_impRegModel(t) AS m FROM pmml;
SELECT pg_sleep(1.1);
CREATE TABLE second AS SELECT DM_impRegModel(t) AS m FROM pmml;
SELECT f.m <> s.m, DM_expRegModel(f.m) = DM_expRegModel(s.m) FROM first f, second s;
-- An alias scores only while its model is open in this backend's cache.
SELECT DM_applyRegModelAlias('lin', '<row><column name="x">2</column></row>') IS NULL;
SELECT DM_openRegModel(m, 'lin', 0) > 0 FROM first;
SELECT DM_getPredValue(DM_applyRegModelAlias('lin', '<row><column name="x">2</column></row>'));
-- By value, the cache only makes it faster: with the model open or not,
-- with the cache or without, the same result.
SELECT DM_applyRegModel(m, '<row><column name="x">2</column></row>') =
       DM_applyRegModelU(m, '<row><column name="x">2</column></row>') FROM first;
SELECT DM_closeAllModels(0);
SELECT DM_getPredValue(DM_applyRegModelAlias('lin', '<row><column name="x">2</column></row>')) IS NULL;
SELECT DM_getPredValue(DM_applyRegModel(m, '<row><column name="x">2</column></row>')) FROM first;
-- The declarations (volatility, parallel safety) of each overload.
SELECT proname, string_agg(DISTINCT provolatile::text || proparallel::text, ',')
  FROM pg_proc
  WHERE proname IN ('dm_impregmodel', 'dm_impregfile', 'dm_applyregmodelalias', 'dm_openregmodel',
                    'dm_getopenmodels', 'dm_closemodel', 'dm_applyregmodel', 'dm_applyregmodelu',
                    'dm_applyregmodell', 'dm_getpredvalue', 'dm_appldata', 'dm_expregmodel')
  GROUP BY proname ORDER BY proname;
