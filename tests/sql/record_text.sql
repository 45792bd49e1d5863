-- Record texts built column by column with DM_applData score as the texts
-- built with ||, and DM_impApplData takes a <row> text without its row tags.
-- The sample models come from the import directory (the samples folder).
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('risk', DM_impClasFile('risk_tree.pmml'));
INSERT INTO models VALUES ('spend', DM_impRegFile('spend_regression.pmml'));
CREATE TABLE customers (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION);
INSERT INTO customers VALUES (1, 25, 15000);
INSERT INTO customers VALUES (2, 45, 18000);
INSERT INTO customers VALUES (3, 52, 60000);
INSERT INTO customers VALUES (4, 33, 25000);
INSERT INTO customers VALUES (5, 19, 9000);
INSERT INTO customers VALUES (6, 61, 42000);
INSERT INTO customers VALUES (7, NULL, 30000);
CREATE TABLE records (id INTEGER, built VARCHAR(2000), joined VARCHAR(2000));
INSERT INTO records
SELECT id, DM_applData(DM_applData('age', age), 'income', income),
       '<row>'
       || CASE WHEN age IS NULL THEN '<column name="age" null="true"/>'
               ELSE '<column name="age">' || CAST(age AS VARCHAR(30)) || '</column>' END
       || '<column name="income">' || CAST(income AS VARCHAR(30)) || '</column></row>'
FROM customers;

-- The record texts themselves.
SELECT id, built FROM records ORDER BY id;

-- Class, confidence in thousandths, spending in tenths, and whether the
-- built, the joined and the imported record give the same results.
SELECT r.id,
       DM_getPredClass(DM_applyClasModel(t.model, r.built)),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(t.model, r.built)) * 1000) AS INTEGER),
       CAST(ROUND(DM_getPredValue(DM_applyRegModel(s.model, r.built)) * 10) AS INTEGER),
       CASE WHEN DM_applyClasModel(t.model, r.built) = DM_applyClasModel(t.model, r.joined)
             AND DM_applyRegModel(s.model, r.built) = DM_applyRegModel(s.model, r.joined)
            THEN 1 ELSE 0 END,
       CASE WHEN DM_applyClasModel(t.model, DM_impApplData(r.joined))
                 = DM_applyClasModel(t.model, r.joined) THEN 1 ELSE 0 END
FROM records r, models t, models s
WHERE t.name = 'risk' AND s.name = 'spend'
ORDER BY r.id;

-- Texts are escaped; a null value is the null form; a row element around
-- two columns loses its tags and the blanks next to them; a null record
-- imports as the empty record.
SELECT DM_applData(DM_applData('note', 'a&b<c'), 'x', CAST(NULL AS VARCHAR(10)));
SELECT DM_impApplData(' <row> <column name="a">1</column><column name="b">2</column> </row> ');
SELECT CASE WHEN DM_impApplData(NULL) IS NULL THEN 'NULL' ELSE '[' || DM_impApplData(NULL) || ']' END;
