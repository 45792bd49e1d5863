-- The import functions take a stored model (bytea) as they take PMML text:
-- a stored model imported again scores alike, and its PMML is the same.
CREATE TABLE m AS SELECT DM_impRegModel('<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/><DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/><DataField name="y" optype="continuous"/></DataDictionary><RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y"><MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema><RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/></RegressionTable></RegressionModel></PMML>') AS stored;
CREATE TABLE again AS SELECT DM_impRegModel(stored) AS stored FROM m;
SELECT pg_typeof(stored) FROM again;
SELECT DM_getPredValue(DM_applyRegModel(stored, '<row><column name="x">3</column></row>')) FROM again;
SELECT DM_expRegModel(a.stored) = DM_expRegModel(m.stored) FROM again a, m;
SELECT DM_impClasModel(stored) IS NULL FROM m;
