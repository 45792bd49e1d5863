-- Export gives the PMML back; importing it again scores every row alike.
-- The sample regression also comes in from its file in the import
-- directory (the samples folder).
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('file', DM_impRegFile('spend_regression.pmml'));
INSERT INTO models SELECT 'again', DM_impRegModel(DM_expRegModel(model)) FROM models WHERE name = 'file';
CREATE TABLE customers (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION);
INSERT INTO customers VALUES (1, 25, 15000);
INSERT INTO customers VALUES (2, 45, 18000);
INSERT INTO customers VALUES (3, 19, 9000);
SELECT c.id,
       CAST(ROUND(DM_getPredValue(DM_applyRegModel(a.model, c.rec)) * 1000) AS INTEGER),
       CASE WHEN DM_getPredValue(DM_applyRegModel(a.model, c.rec))
                 = DM_getPredValue(DM_applyRegModel(b.model, c.rec)) THEN 'same' ELSE 'differs' END
FROM (SELECT id, '<row><column name="age">' || CAST(age AS VARCHAR(30)) || '</column>' || '<column name="income">' || CAST(income AS VARCHAR(30)) || '</column></row>' AS rec FROM customers) c, models a, models b
WHERE a.name = 'file' AND b.name = 'again' ORDER BY c.id;
SELECT CASE WHEN DM_expRegModel(model) LIKE '%<RegressionModel%' THEN 'pmml' ELSE 'other' END FROM models WHERE name = 'again';
