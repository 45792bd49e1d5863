-- The sample tree model over the customers of samples/customers.sql, the
-- missing age included (its column is left out of the record): the
-- predicted class of each. The generated C and C++ skeletons of this tree
-- (tests/kernel/codegen) must print the same lines.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('risk', DM_impClasFile('risk_tree.pmml'));
CREATE TABLE customers (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION);
INSERT INTO customers VALUES (1, 25, 15000);
INSERT INTO customers VALUES (2, 45, 18000);
INSERT INTO customers VALUES (3, 52, 60000);
INSERT INTO customers VALUES (4, 33, 25000);
INSERT INTO customers VALUES (5, 19, 9000);
INSERT INTO customers VALUES (6, 61, 42000);
INSERT INTO customers VALUES (7, NULL, 30000);
SELECT c.id, DM_getPredClass(DM_applyClasModel(m.model, c.rec))
FROM (SELECT id, '<row>' || COALESCE('<column name="age">' || CAST(age AS VARCHAR(30)) || '</column>', '') || '<column name="income">' || CAST(income AS VARCHAR(30)) || '</column></row>' AS rec FROM customers) c, models m
WHERE m.name = 'risk' ORDER BY c.id;
