-- Statements scored while the shell's ".trace" holds the connection's
-- trace callback: the sample tree's class and confidence for one record,
-- then for three records in one statement and a test that the result is
-- there; after ".trace off" once more.
.trace stderr
SELECT DM_getPredClass(DM_applyClasModel(DM_impClasFile('risk_tree.pmml'), '<row><column name="age">25</column><column name="income">1000</column></row>'));
WITH t(id, age, income) AS (VALUES (1, 25, 1000), (2, 40, 10000), (3, 40, 50000))
SELECT id, DM_getPredClass(r), round(DM_getConfidence(r), 3)
FROM (SELECT id, DM_applyClasModel(DM_impClasFile('risk_tree.pmml'), '<row><column name="age">' || age || '</column><column name="income">' || income || '</column></row>') AS r FROM t);
SELECT DM_applyClasModel(DM_impClasFile('risk_tree.pmml'), '<row><column name="age">52</column><column name="income">60000</column></row>') IS NULL;
.trace off
SELECT DM_getPredClass(DM_applyClasModel(DM_impClasFile('risk_tree.pmml'), '<row><column name="age">45</column><column name="income">18000</column></row>'));
