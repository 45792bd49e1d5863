-- The forms of the scoring functions the other scripts leave out: the
-- locator imports of files (with and without an encoding) and of texts, the
-- locator and value forms of the apply functions, the locator exports and
-- facts, the classification and clustering models opened under an alias and
-- closed all at once, and the getters of deviations and quantiles.
-- Values: the tree gives "high" below age 30 and "low" from 30 with an
-- income of 20000 or more; the clusters are the nearest centres of age/100
-- and income/100000 (0.25 0.15: young; 0.52 0.6: senior); the regression is
-- 100 + 2.5 age + 0.01 income (312.5 and 830).
SELECT DM_closeAllModels(1);
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('risk', DM_impClasFileL('risk_tree.pmml'));
INSERT INTO models VALUES ('risk8', DM_impClasFileL('risk_tree.pmml', 'UTF-8'));
INSERT INTO models VALUES ('segments', DM_impClusFileL('customer_segments.pmml'));
INSERT INTO models VALUES ('segments8', DM_impClusFileL('customer_segments.pmml', 'UTF-8'));
INSERT INTO models VALUES ('spend', DM_impRegFileL('spend_regression.pmml'));
INSERT INTO models VALUES ('spend8', DM_impRegFileL('spend_regression.pmml', 'UTF-8'));
INSERT INTO models VALUES ('basket', DM_impRuleFile('v6/basket.res'));
-- Exported by locator and imported again by locator.
INSERT INTO models SELECT 'riskL', DM_impClasModelL(DM_expClasModelL(model)) FROM models WHERE name = 'risk';
INSERT INTO models SELECT 'segmentsL', DM_impClusModelL(DM_expClusModelL(model)) FROM models WHERE name = 'segments';
INSERT INTO models SELECT 'spendL', DM_impRegModelL(DM_expRegModelL(model)) FROM models WHERE name = 'spend';
INSERT INTO models SELECT 'basketL', DM_impRuleModelL(DM_expRuleModelL(model)) FROM models WHERE name = 'basket';
SELECT name, CASE WHEN model IS NULL THEN 'NULL' ELSE 'model' END FROM models ORDER BY name;
SELECT name, CASE WHEN DM_expClasModel(model) = DM_expClasModelL(model) THEN 'same' ELSE 'differs' END FROM models WHERE name LIKE 'risk%' ORDER BY name;
SELECT name, CASE WHEN DM_expClusModel(model) = DM_expClusModelL(model) THEN 'same' ELSE 'differs' END FROM models WHERE name LIKE 'segments%' ORDER BY name;
SELECT name, CASE WHEN DM_expRegModel(model) = DM_expRegModelL(model) THEN 'same' ELSE 'differs' END FROM models WHERE name LIKE 'spend%' ORDER BY name;
SELECT name, CASE WHEN DM_expRuleModel(model) = DM_expRuleModelL(model) THEN 'same' ELSE 'differs' END FROM models WHERE name LIKE 'basket%' ORDER BY name;
SELECT name, CASE WHEN DM_expClasTestRes(model) = DM_expClasTestResL(model) AND DM_expClasTestRes(model) LIKE '%<TreeModel modelName="risk_tree"%' THEN 'same' ELSE 'differs' END FROM models WHERE name = 'risk';
SELECT name, DM_getClusMdlNameL(model) FROM models WHERE name LIKE 'segments%' ORDER BY name;
SELECT name, DM_getRegMdlNameL(model), DM_getRegTarget(model) FROM models WHERE name LIKE 'spend%' ORDER BY name;
SELECT name, DM_getRuleMdlNameL(model) FROM models WHERE name LIKE 'basket%' ORDER BY name;
SELECT name, DM_clasGetTargetL(model) FROM models WHERE name LIKE 'risk%' ORDER BY name;
SELECT name, CASE WHEN DM_clasGetTaskL(model) IS NULL AND DM_clusGetTask(model) IS NULL AND DM_getRuleTaskL(model) IS NULL THEN 'no task' ELSE 'task' END FROM models WHERE name IN ('risk', 'segments', 'spend', 'basket') ORDER BY name;
SELECT name, CASE WHEN DM_clusMdlDataSpecL(model) = DM_clusMdlDataSpec(model) THEN 'same' ELSE 'differs' END FROM models WHERE name IN ('risk', 'segments', 'spend', 'basket') ORDER BY name;

CREATE TABLE people (id INTEGER, rec VARCHAR(200));
INSERT INTO people VALUES (1, '<row><column name="age">25</column><column name="income">15000</column></row>');
INSERT INTO people VALUES (2, '<row><column name="age">52</column><column name="income">60000</column></row>');
SELECT p.id, DM_getPredClass(DM_applyClasModelL(m.model, p.rec)), DM_getPredClass(DM_applyClasModelU(m.model, p.rec)),
       DM_getPredClass(DM_applyClasModelL(m.model, p.rec, '<ClassId/>')), DM_getPredClass(DM_applyClasModelU(m.model, p.rec, '<ClassId/>'))
  FROM people p, models m WHERE m.name = 'risk' ORDER BY p.id;
SELECT p.id, DM_getClusterName(m.model, DM_getClusterID(DM_applyClusModelL(m.model, p.rec))),
       DM_getClusterName(m.model, DM_getClusterID(DM_applyClusModelU(m.model, p.rec))),
       DM_getClusterName(m.model, DM_getClusterID(DM_applyClusModelL(m.model, p.rec, '<ClusID1/>'))),
       DM_getClusterName(m.model, DM_getClusterID(DM_applyClusModelU(m.model, p.rec, '<ClusID1/>')))
  FROM people p, models m WHERE m.name = 'segments' ORDER BY p.id;
SELECT p.id, CAST(ROUND(DM_getPredValue(DM_applyRegModelL(m.model, p.rec)) * 1000) AS INTEGER) FROM people p, models m WHERE m.name = 'spend' ORDER BY p.id;

-- Opened under aliases, pinned and not; closing all but the pinned ones,
-- then all.
CREATE TABLE opened (kind VARCHAR(10), id BIGINT);
INSERT INTO opened SELECT 'clas', DM_openClasModel(model, 'r', 1) FROM models WHERE name = 'risk';
INSERT INTO opened SELECT 'clus', DM_openClusModel(model, 's', 0) FROM models WHERE name = 'segments';
SELECT kind, CASE WHEN id IS NULL THEN 'NULL' ELSE 'id' END FROM opened ORDER BY kind;
SELECT p.id, DM_getPredClass(DM_applyClasModelAlias('r', p.rec)), DM_getClusterID(DM_applyClusModelAlias('s', p.rec)) FROM people p ORDER BY p.id;
SELECT name, alias, pinned FROM DM_getOpenModels() ORDER BY name;
SELECT DM_closeAllModels(0);
SELECT name, alias, pinned FROM DM_getOpenModels() ORDER BY name;
SELECT DM_closeAllModels(1);
SELECT COUNT(*) FROM DM_getOpenModels();

-- Standard deviation 2: the 95 % interval is 1.959964 * 2 on either side.
SELECT CAST(ROUND(DM_getPredStdDev('<predVal>10</predVal><predStdDev>2</predStdDev>') * 1000) AS INTEGER) || '|'
       || CAST(ROUND(DM_getPredDev('<predVal>10</predVal><predStdDev>2</predStdDev>', 95) * 1000) AS INTEGER) || '|'
       || CAST(ROUND(DM_getLowerQuant('<loQLabel>3.5</loQLabel><hiQLabel>7.25</hiQLabel>') * 1000) AS INTEGER) || '|'
       || CAST(ROUND(DM_getUpperQuant('<loQLabel>3.5</loQLabel><hiQLabel>7.25</hiQLabel>') * 1000) AS INTEGER);
SELECT DM_xmlElement('<a><b x="1">text</b></a>', 'b') || '|' || DM_xmlContent('<a><b x="1">text</b></a>', 'b');
