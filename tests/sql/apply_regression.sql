-- One regression model (y = 1 + 2x) stored in a table and applied to every
-- row: a NULL record gives NULL and the next row is scored; an alias the
-- cache does not hold gives NULL and the statement goes on.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('lin', DM_impRegModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1"><Header copyright="test"/>
<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/><DataField name="y" optype="continuous"/></DataDictionary>
<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">
<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>
<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/></RegressionTable>
</RegressionModel></PMML>'));
CREATE TABLE points (id INTEGER, x DOUBLE PRECISION, rec VARCHAR(200));
INSERT INTO points VALUES (1, 3, NULL);
INSERT INTO points VALUES (2, 3, NULL);
INSERT INTO points VALUES (3, 3, NULL);
INSERT INTO points VALUES (4, -0.5, NULL);
UPDATE points SET rec = '<row><column name="x">' || CAST(x AS VARCHAR(30)) || '</column></row>' WHERE id <> 2;
SELECT p.id, CASE WHEN p.rec IS NULL THEN 'NULL'
                  ELSE CAST(CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000) AS INTEGER) AS VARCHAR(20)) END
FROM points p, models m WHERE m.name = 'lin' ORDER BY p.id;
SELECT p.id, CASE WHEN DM_applyRegModel(m.model, p.rec) IS NULL THEN 'NULL' ELSE 'value' END
FROM points p, models m WHERE m.name = 'lin' ORDER BY p.id;
SELECT p.id, CASE WHEN DM_applyRegModelAlias('nope', p.rec) IS NULL THEN 'NULL' ELSE 'value' END
FROM points p WHERE p.id <> 2 ORDER BY p.id;
