-- Models kept out of line (stored models of more than 2 KB: their headers
-- carry 6,400 digits of hashes, which compress poorly):
-- a call site reads each model's value once and keeps it while the same
-- value comes again, so each row must still be scored by its own model,
-- also when two models come in turn and when a model changes between
-- statements. predVal = intercept + 2x.
CREATE TABLE models (name text, model bytea);
CREATE TABLE noise AS SELECT string_agg(md5(i::text), '') AS t FROM generate_series(1, 200) AS i;
INSERT INTO models SELECT 'one', DM_impRegModel(
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="' || (SELECT t FROM noise) || '"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>');
INSERT INTO models SELECT 'two', DM_impRegModel(
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="' || (SELECT t FROM noise) || '"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin2" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="100"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>');
CREATE TABLE pts AS SELECT i FROM generate_series(1, 3) AS i;
SELECT octet_length(model) > 2100 FROM models ORDER BY name;
SELECT p.i, m.name, DM_getPredValue(DM_applyRegModel(m.model, '<row><column name="x">' || p.i || '</column></row>'))
  FROM pts p CROSS JOIN models m ORDER BY p.i, m.name;
UPDATE models SET model = DM_impRegModel(
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="' || (SELECT t FROM noise) || '"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin3" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="50"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>') WHERE name = 'one';
SELECT p.i, m.name, DM_getPredValue(DM_applyRegModelU(m.model, '<row><column name="x">' || p.i || '</column></row>'))
  FROM pts p CROSS JOIN models m ORDER BY p.i, m.name;
