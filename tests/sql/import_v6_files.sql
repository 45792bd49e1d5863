-- V6 result files of every kind imported from the import directory
-- (samples/v6) with the file imports, which convert them to PMML first,
-- then applied to a few records; the association result lists its rules.
-- The files are those the conversions' own tests convert; the values:
-- tree: the leaf's class and share of its records (23 of 25, 8 of 15,
--   42 of 45, 10 of 15);
-- demographic and neural: as apply_v6_demographic, apply_v6_neural_clustering
--   and apply_v6_neural_network, whose documents are these files' PMML;
-- RBF: mean 10 and one region (weight 2, centre 1, variance 4), so
--   10 + 2 exp(-(x - 1)^2 / 4);
-- regression: 4 + 1.5 a + 2 a^2 + 0.25 b^2 - (colour = blue);
-- association: 1,000 transactions; itemsets bread 0.3, milk 0.25, butter
--   0.2, bread+milk 0.15, bread+butter 0.1; lift = confidence / support of
--   the head.
CREATE TABLE v6files (name VARCHAR(20), model BLOB);
INSERT INTO v6files VALUES ('demographic', DM_impClusFile('v6/demo_clusters.res'));
INSERT INTO v6files VALUES ('neuralclus', DM_impClusFile('v6/neural_clusters.res'));
INSERT INTO v6files VALUES ('tree', DM_impClasFile('v6/tree_class.res'));
INSERT INTO v6files VALUES ('neuralclas', DM_impClasFile('v6/neural_class.res'));
INSERT INTO v6files VALUES ('rbf', DM_impRegFile('v6/rbf.res'));
INSERT INTO v6files VALUES ('neuralpred', DM_impRegFile('v6/neural_predict.res'));
INSERT INTO v6files VALUES ('regression', DM_impRegFile('v6/linreg.res'));
INSERT INTO v6files VALUES ('rules', DM_impRuleFile('v6/basket.res'));
SELECT name, CASE WHEN model IS NULL THEN 'NULL' ELSE 'model' END FROM v6files ORDER BY name;

CREATE TABLE v6recs (kind VARCHAR(20), id INTEGER, rec VARCHAR(300));
INSERT INTO v6recs VALUES ('tree', 1, '<row><column name="age">25</column><column name="colour">red</column></row>');
INSERT INTO v6recs VALUES ('tree', 2, '<row><column name="age">25</column><column name="colour">green</column></row>');
INSERT INTO v6recs VALUES ('tree', 3, '<row><column name="age">40</column><column name="colour">blue</column></row>');
INSERT INTO v6recs VALUES ('tree', 4, '<row><column name="age">40</column><column name="colour">red</column></row>');
INSERT INTO v6recs VALUES ('demographic', 1, '<row><column name="colour">blue</column><column name="size">2</column><column name="age">30</column></row>');
INSERT INTO v6recs VALUES ('demographic', 2, '<row><column name="colour">red</column><column name="size">1</column><column name="age">20</column></row>');
INSERT INTO v6recs VALUES ('demographic', 3, '<row><column name="colour">green</column><column name="size">4</column><column name="age">55</column></row>');
INSERT INTO v6recs VALUES ('neuralclus', 1, '<row><column name="age">20</column><column name="size">1</column><column name="colour">red</column></row>');
INSERT INTO v6recs VALUES ('neuralclus', 3, '<row><column name="age">45</column><column name="size">4</column><column name="colour">blue</column></row>');
INSERT INTO v6recs VALUES ('neural', 1, '<row><column name="age">5</column><column name="colour">red</column></row>');
INSERT INTO v6recs VALUES ('neural', 2, '<row><column name="age">30</column><column name="colour">blue</column></row>');
INSERT INTO v6recs VALUES ('rbf', 1, '<row><column name="x">1</column></row>');
INSERT INTO v6recs VALUES ('rbf', 3, '<row><column name="x">3</column></row>');
INSERT INTO v6recs VALUES ('rbf', 5, '<row><column name="x">5</column></row>');
INSERT INTO v6recs VALUES ('regression', 1, '<row><column name="a">2</column><column name="b">2</column><column name="colour">blue</column></row>');
INSERT INTO v6recs VALUES ('regression', 2, '<row><column name="a">1</column><column name="b">0</column><column name="colour">red</column></row>');
INSERT INTO v6recs VALUES ('regression', 3, '<row><column name="a">-1</column><column name="b">4</column><column name="colour">green</column></row>');

SELECT 'tree', r.id, DM_getPredClass(DM_applyClasModel(m.model, r.rec)),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, r.rec)) * 1000) AS INTEGER)
FROM v6recs r, v6files m WHERE r.kind = 'tree' AND m.name = 'tree' ORDER BY r.id;
SELECT 'demographic', r.id, DM_getClusterID(DM_applyClusModel(m.model, r.rec)),
       CAST(ROUND(DM_getClusScore(DM_applyClusModel(m.model, r.rec)) * 1000000) AS INTEGER),
       DM_getClusterID2(DM_applyClusModel(m.model, r.rec))
FROM v6recs r, v6files m WHERE r.kind = 'demographic' AND m.name = 'demographic' ORDER BY r.id;
SELECT 'neuralclus', r.id, DM_getClusterID(DM_applyClusModel(m.model, r.rec))
FROM v6recs r, v6files m WHERE r.kind = 'neuralclus' AND m.name = 'neuralclus' ORDER BY r.id;
SELECT 'neuralclas', r.id, DM_getPredClass(DM_applyClasModel(m.model, r.rec))
FROM v6recs r, v6files m WHERE r.kind = 'neural' AND m.name = 'neuralclas' ORDER BY r.id;
SELECT m.name, r.id, CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, r.rec)) * 1000) AS INTEGER)
FROM v6recs r, v6files m
WHERE (r.kind = 'neural' AND m.name = 'neuralpred') OR (r.kind = m.name AND m.name IN ('rbf', 'regression'))
ORDER BY m.name, r.id;

-- The rules: the model is named after the file as the import was given it.
SELECT DM_getRuleMdlName(model), DM_getNumTransacts(model), DM_noRules(model) FROM v6files WHERE name = 'rules';
SELECT r.ruleid, r.headvalue, r.bodyid, r.rulelength, r.bodytext, CAST(ROUND(r.support * 1000) AS INTEGER),
       CAST(ROUND(r.confidence * 1000) AS INTEGER), CAST(ROUND(r.lift * 1000) AS INTEGER)
FROM v6files m, DM_getRules(m.model) r WHERE m.name = 'rules' ORDER BY r.ruleid;
