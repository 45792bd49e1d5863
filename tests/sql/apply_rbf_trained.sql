-- The RBF model that training made from y = 3 + sin(x1) + 0.5 x2^2 (samples/rbf_trained.pmml),
-- imported and applied to held-out points; their mean squared error stays within
-- (1.5 x the test records' RMSE)^2. Generated, with the expected values, by apply_rbf_trained.py.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('trained', DM_impRegFile('rbf_trained.pmml'));
CREATE TABLE points (id INTEGER, rec VARCHAR(200), y DOUBLE PRECISION);
INSERT INTO points VALUES (1000, '<row><column name="x1">-1.8640450004204467</column><column name="x2">-0.10931288071503786</column></row>', 2.0486647978413925);
INSERT INTO points VALUES (1001, '<row><column name="x1">0.6080909545789837</column><column name="x2">1.1333278064042815</column></row>', 4.213517630245822);
INSERT INTO points VALUES (1002, '<row><column name="x1">-0.9197730904211312</column><column name="x2">-0.6240315064765696</column></row>', 2.3992435273787276);
INSERT INTO points VALUES (1003, '<row><column name="x1">1.5523628645782992</column><column name="x2">0.6186091806427498</column></row>', 4.191168767733838);
INSERT INTO points VALUES (1004, '<row><column name="x1">0.02449881957772959</column><column name="x2">-1.1387501322379308</column></row>', 3.6728723008206483);
INSERT INTO points VALUES (1005, '<row><column name="x1">-1.5033652254223853</column><column name="x2">0.10389055488138865</column></row>', 2.007669239094095);
INSERT INTO points VALUES (1006, '<row><column name="x1">0.9687707295770451</column><column name="x2">1.346531242000708</column></row>', 4.730763377116979);
INSERT INTO points VALUES (1007, '<row><column name="x1">-0.5590933154235245</column><column name="x2">-0.41082807088014306</column></row>', 2.553972065364852);
INSERT INTO points VALUES (1008, '<row><column name="x1">1.9130426395763607</column><column name="x2">0.8318126162391764</column></row>', 4.28795928557631);
INSERT INTO points VALUES (1009, '<row><column name="x1">0.38517859457579107</column><column name="x2">-0.9255466966415042</column></row>', 3.8040429957621273);
INSERT INTO points VALUES (1010, '<row><column name="x1">-1.1426854504247785</column><column name="x2">0.31709399047781517</column></row>', 2.140522651661214);
INSERT INTO points VALUES (1011, '<row><column name="x1">1.3294505045751066</column><column name="x2">-1.4402653224028654</column></row>', 5.008199289268643);
SELECT p.id, CAST(CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000) AS INTEGER) AS VARCHAR(20))
FROM points p, models m WHERE m.name = 'trained' ORDER BY p.id;
SELECT CASE WHEN AVG((DM_getPredValue(DM_applyRegModel(m.model, p.rec)) - p.y) * (DM_getPredValue(DM_applyRegModel(m.model, p.rec)) - p.y)) < 0.43287980911526897
            THEN 'within' ELSE 'outside' END
FROM points p, models m WHERE m.name = 'trained';
