-- One result read by several getters: the natural subquery form, which
-- both hosts flatten into one apply call per getter, and one apply call
-- written per getter, must give what getters over stored results give.
-- The V6 demographic model and records of apply_v6_demographic.sql (its
-- expected values, from tests/scoring/demographic_terms.py v6), with each
-- record twice in a row; then the sample tree with two getters.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('seg', DM_impClusFile('v6/demo_clusters.res'));
INSERT INTO models VALUES ('risk', DM_impClasFile('risk_tree.pmml'));
CREATE TABLE people (id INTEGER, colour VARCHAR(10), size INTEGER, age DOUBLE PRECISION, rec VARCHAR(300));
INSERT INTO people VALUES (1, 'blue', 2, 30, NULL);
INSERT INTO people VALUES (2, 'blue', 2, 30, NULL);
INSERT INTO people VALUES (3, 'red', 1, 20, NULL);
INSERT INTO people VALUES (4, 'green', 4, 55, NULL);
INSERT INTO people VALUES (5, 'green', 4, 55, NULL);
INSERT INTO people VALUES (6, NULL, 2, 47.5, NULL);
INSERT INTO people VALUES (7, 'red', NULL, NULL, NULL);
INSERT INTO people VALUES (8, 'blue', 4, 64, NULL);
UPDATE people SET rec = '<row>'
  || COALESCE('<column name="colour">' || colour || '</column>', '')
  || COALESCE('<column name="size">' || CAST(size AS VARCHAR(10)) || '</column>', '')
  || COALESCE('<column name="age">' || CAST(age AS VARCHAR(30)) || '</column>', '')
  || '</row>';
CREATE TABLE scored AS
  SELECT p.id AS id, DM_applyClusModel(m.model, p.rec) AS r FROM people p, models m WHERE m.name = 'seg';
CREATE TABLE flat AS
  SELECT s.id AS id, DM_getClusterID(s.r) AS c1, DM_getClusScore(s.r) AS s1,
         DM_getClusQuality(s.r) AS q1, DM_getClusterID2(s.r) AS c2, DM_getClusScore2(s.r) AS s2,
         DM_getClusQuality2(s.r) AS q2, DM_getClusConfidence(s.r) AS conf
  FROM (SELECT p.id AS id, DM_applyClusModel(m.model, p.rec) AS r FROM people p, models m
        WHERE m.name = 'seg') s;
SELECT f.id, f.c1, CAST(ROUND(f.s1 * 1000000) AS INTEGER), CAST(ROUND(f.q1 * 1000000) AS INTEGER),
       f.c2, CAST(ROUND(f.conf * 1000000) AS INTEGER)
FROM flat f ORDER BY f.id;
SELECT COUNT(*) FROM flat f, scored s
WHERE f.id = s.id AND f.c1 = DM_getClusterID(s.r) AND f.s1 = DM_getClusScore(s.r)
  AND f.q1 = DM_getClusQuality(s.r) AND f.c2 = DM_getClusterID2(s.r)
  AND f.s2 = DM_getClusScore2(s.r) AND f.q2 = DM_getClusQuality2(s.r)
  AND f.conf = DM_getClusConfidence(s.r);
SELECT p.id, DM_getPredClass(DM_applyClasModel(m.model, p.rec)),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, p.rec)) * 1000) AS INTEGER)
FROM (SELECT id, '<row><column name="age">' || CAST(id * 10 AS VARCHAR(30))
             || '</column><column name="income">30000</column></row>' AS rec FROM people) p, models m
WHERE m.name = 'risk' ORDER BY p.id;
