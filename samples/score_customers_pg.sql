-- The sample scoring job for PostgreSQL (psql, after customers.sql): both
-- sample models are stored in the table models, and every customer is
-- scored with both in one query. The model files are read by the server,
-- below the QRX_MX_FILE_DIR of its environment (hosts/README.md). The
-- record text is built in SQL; an unknown age is a null column.
CREATE TABLE models (name VARCHAR(64) PRIMARY KEY, model bytea);
INSERT INTO models VALUES ('risk_tree', DM_impClasFile('risk_tree.pmml'));
INSERT INTO models VALUES ('spend_regression', DM_impRegFile('spend_regression.pmml'));

SELECT c.id AS customer,
       DM_getPredClass(DM_applyClasModel(t.model, c.rec)) AS risk,
       ROUND(DM_getConfidence(DM_applyClasModel(t.model, c.rec))::numeric, 3) AS confidence,
       ROUND(DM_getPredValue(DM_applyRegModel(r.model, c.rec))::numeric, 2) AS spend
FROM (SELECT id, '<row>'
             || CASE WHEN age IS NULL THEN '<column name="age" null="true"/>'
                     ELSE '<column name="age">' || CAST(age AS VARCHAR(30)) || '</column>' END
             || '<column name="income">' || CAST(income AS VARCHAR(30)) || '</column>'
             || '</row>' AS rec
      FROM customers) c,
     models t, models r
WHERE t.name = 'risk_tree' AND r.name = 'spend_regression'
ORDER BY c.id;
