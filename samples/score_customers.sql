-- The sample scoring job of run.sh: both sample models are stored in the
-- table models, and every customer is scored with both in one query: each model once per row, its
-- result read by the getters over the subquery kept whole (LIMIT -1 OFFSET 0, without
-- which the subqueries are flattened into the outer query and every getter
-- scores and builds the record text again). The
-- record text is built in SQL; an unknown age is a null column.
CREATE TABLE models (name VARCHAR(64) PRIMARY KEY, model BLOB);
INSERT INTO models VALUES ('risk_tree', DM_impClasFile('risk_tree.pmml'));
INSERT INTO models VALUES ('spend_regression', DM_impRegFile('spend_regression.pmml'));

SELECT s.id AS customer,
       DM_getPredClass(s.risk) AS risk,
       ROUND(DM_getConfidence(s.risk), 3) AS confidence,
       ROUND(DM_getPredValue(s.spend), 2) AS spend
FROM (SELECT c.id, DM_applyClasModel(t.model, c.rec) AS risk, DM_applyRegModel(r.model, c.rec) AS spend
      FROM (SELECT id, '<row>'
                   || CASE WHEN age IS NULL THEN '<column name="age" null="true"/>'
                           ELSE '<column name="age">' || CAST(age AS VARCHAR(30)) || '</column>' END
                   || '<column name="income">' || CAST(income AS VARCHAR(30)) || '</column>'
                   || '</row>' AS rec
            FROM customers LIMIT -1 OFFSET 0) c,
           models t, models r
      WHERE t.name = 'risk_tree' AND r.name = 'spend_regression' LIMIT -1 OFFSET 0) s
ORDER BY s.id;
