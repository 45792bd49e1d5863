-- Model inspection: every information function over a tree, a clustering,
-- a regression and an association model, and every table function joined
-- to the models table, so that it is opened again for each model row.
-- The clustering model is stored as its PMML: it has no field statistics,
-- for which its import would warn.
CREATE TABLE models (name VARCHAR(20), kind VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('tree', 'tree', DM_impClasModel('<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="Velmora test"/><DataDictionary><DataField name="age" displayName="Age" optype="continuous"/><DataField name="risk" optype="categorical"><Value value="yes"/><Value value="no"/></DataField></DataDictionary><TreeModel modelName="risk" functionName="classification" x-costRate="0.5"><MiningSchema><MiningField name="age" x-importance="0.75"/><MiningField name="risk" usageType="predicted"/></MiningSchema><Extension><X-ConfusionMatrix><Array type="int" n="2">8 2 1 9</Array></X-ConfusionMatrix></Extension><Node score="no" recordCount="20"><True/><ScoreDistribution value="yes" recordCount="5"/><ScoreDistribution value="no" recordCount="15"/><Node score="yes" recordCount="5"><SimplePredicate field="age" operator="lessThan" value="30"/><ScoreDistribution value="yes" recordCount="4"/><ScoreDistribution value="no" recordCount="1"/></Node><Node score="no" recordCount="15"><SimplePredicate field="age" operator="greaterOrEqual" value="30"/><ScoreDistribution value="yes" recordCount="3"/><ScoreDistribution value="no" recordCount="12"/></Node></Node></TreeModel></PMML>'));
INSERT INTO models VALUES ('segments', 'clustering', CAST('<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="Velmora test"/><DataDictionary><DataField name="a" displayName="A" optype="continuous"/><DataField name="b" optype="continuous"/><DataField name="c" optype="categorical"/></DataDictionary><ClusteringModel modelName="segments" modelClass="distributionBased" numberOfClusters="4" functionName="clustering"><Extension name="X-Correlations"><X-Correlations><Array type="string">a b c</Array><Matrix kind="symmetric" nbRows="3" nbCols="3"><Array type="real">1</Array><Array type="real">0.5 1</Array><Array type="real">-99 0.25 1</Array></Matrix></X-Correlations></Extension><MiningSchema><MiningField name="a"/><MiningField name="b"/><MiningField name="c"/></MiningSchema><ComparisonMeasure kind="distance"><squaredEuclidean/></ComparisonMeasure><Cluster name="c0"><Extension name="Cluster"><Cluster x-quality="0.5"><Partition name="p0" size="40"/></Cluster></Extension></Cluster><Cluster name="c1"/><Cluster name="c2"/><Cluster name="c3"/></ClusteringModel></PMML>' AS BLOB));
INSERT INTO models VALUES ('spend', 'regression', DM_impRegModel('<?xml version="1.0" encoding="UTF-8"?><PMML version="2.0"><Header copyright="Velmora test"/><DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/><DataField name="y" optype="continuous"/></DataDictionary><RegressionModel modelName="spend" functionName="regression" modelType="linearRegression" targetFieldName="y"><MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema><RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2" mean="0"/></RegressionTable></RegressionModel></PMML>'));
INSERT INTO models VALUES ('basket', 'association', DM_impRuleModel('<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="Velmora test"/><MiningBuildTask>basket task</MiningBuildTask><DataDictionary><DataField name="item" optype="categorical"/></DataDictionary><AssociationModel modelName="basket" functionName="associationRules" minimumSupport="0.1" minimumConfidence="0.1" numberOfTransactions="50" numberOfItems="4" numberOfItemsets="3" numberOfRules="2"><MiningSchema><MiningField name="item"/></MiningSchema><Item id="1" value="bread"/><Item id="2" value="milk"/><Item id="3" value="butter"/><Item id="4" value="eggs" mappedValue="Eggs"/><Itemset id="s1" support="0.3"><ItemRef itemRef="1"/><ItemRef itemRef="2"/></Itemset><Itemset id="s2" support="0.4"><ItemRef itemRef="3"/><ItemRef itemRef="4"/></Itemset><Itemset id="s3" support="0.5"><ItemRef itemRef="1"/></Itemset><AssociationRule support="0.2" confidence="0.8" antecedent="s1" consequent="s2"/><AssociationRule support="0.1" antecedent="s3" consequent="s2"/></AssociationModel></PMML>'));
-- A second row of the tree: its tables are opened twice over the same model.
INSERT INTO models SELECT 'tree2', kind, model FROM models WHERE name = 'tree';

-- Facts of every model; a model without the fact gives NULL.
SELECT name, DM_getClasMdlName(model), DM_getClusMdlName(model), DM_getRegMdlName(model), DM_getRuleMdlName(model) FROM models ORDER BY name;
SELECT name, DM_getClasMdlNameL(model), DM_getClusterModelTypeL(model), DM_getNOClustersL(model) FROM models ORDER BY name;
SELECT name, DM_getClusterModelType(model), DM_getNOClusters(model), DM_getClusterName(model, 1), DM_getClusterNameL(model, 4) FROM models ORDER BY name;
SELECT name, DM_noRules(model), DM_noRulesL(model), DM_clasGetTarget(model), DM_getRegTargetL(model), DM_getXXXVLResId(model), DM_getXXXVLResIdL(model) FROM models ORDER BY name;
SELECT name, CAST(ROUND(DM_clasCostRate(model) * 1000) AS INTEGER), CAST(ROUND(DM_getClasError(model) * 1000) AS INTEGER), CAST(ROUND(DM_getClasErrorL(model) * 1000) AS INTEGER), CAST(ROUND(DM_clasCostRateL(model) * 1000) AS INTEGER) FROM models ORDER BY name;
SELECT name, DM_clasGetTask(model), DM_clusGetTaskL(model), DM_getRuleTask(model) FROM models ORDER BY name;
SELECT name, DM_regMdlDataSpec(model) FROM models WHERE kind = 'regression';
SELECT name, CASE WHEN DM_clasMdlDataSpec(model) = DM_clasMdlDataSpecL(model) AND DM_clusMdlDataSpec(model) = DM_regMdlDataSpecL(model) THEN 'same' ELSE 'differs' END FROM models ORDER BY name;

-- Tables over each model.
SELECT m.name, f.fieldname, f.displayname, f.continuous, CAST(ROUND(f.importance * 1000) AS INTEGER) FROM models m, DM_getFields(m.model) f ORDER BY m.name, f.fieldname;
SELECT m.name, f.fieldname FROM models m, DM_getFieldsL(m.model) f ORDER BY m.name, f.fieldname;
SELECT m.name, c.field1, c.field2, CAST(ROUND(c.correlation * 1000) AS INTEGER) FROM models m, DM_getCorrelations(m.model) c ORDER BY m.name, c.field1, c.field2;
SELECT m.name, COUNT(*) FROM models m, DM_getCorrelationsL(m.model) c GROUP BY m.name ORDER BY m.name;
SELECT m.name, n.nodeid, n.score, CAST(ROUND(n.confidence * 1000) AS INTEGER), n.recordcount, n.nodelevel, n.nodecondition FROM models m, DM_getNodeInfo(m.model) n WHERE m.kind = 'tree' ORDER BY m.name, n.nodeid;
SELECT m.name, n.nodeid, n.nodelevel FROM models m, DM_getNodeInfoL(m.model) n WHERE m.kind = 'tree' ORDER BY m.name, n.nodeid;
SELECT m.name, c.clusterid, c.clustername, c.clustersize, CAST(ROUND(c.quality * 1000) AS INTEGER) FROM models m, DM_getClusters(m.model) c WHERE m.kind = 'clustering' ORDER BY c.clusterid;
SELECT c.clusterid, c.clustername FROM models m, DM_getClustersL(m.model) c WHERE m.kind = 'clustering' ORDER BY c.clusterid;
SELECT name, DM_getNumTransacts(model), DM_getNumTransactsL(model) FROM models WHERE kind = 'association';
SELECT r.ruleid, r.headname, r.headvalue, r.bodyid, r.rulelength, r.bodytext, CAST(ROUND(r.support * 1000) AS INTEGER), CAST(ROUND(r.confidence * 1000) AS INTEGER), CAST(ROUND(r.lift * 1000) AS INTEGER) FROM models m, DM_getRules(m.model) r WHERE m.kind = 'association' ORDER BY r.ruleid, r.headvalue DESC;
SELECT r.ruleid, r.headvalue, r.bodyid FROM models m, DM_getRulesL(m.model) r WHERE m.kind = 'association' ORDER BY r.ruleid, r.headvalue;
SELECT b.itemsetid, b.itemname, b.itemvalue FROM models m, DM_getRuleBodies(m.model) b WHERE m.kind = 'association' ORDER BY b.itemsetid, b.itemvalue;
SELECT b.itemsetid, b.itemvalue FROM models m, DM_getRuleBodiesL(m.model) b WHERE m.kind = 'association' ORDER BY b.itemsetid, b.itemvalue;
-- A rule's body id is the id of its antecedent's item set.
SELECT DISTINCT r.ruleid, b.itemvalue FROM models m, DM_getRules(m.model) r, DM_getRuleBodies(m.model) b WHERE m.kind = 'association' AND b.itemsetid = r.bodyid ORDER BY r.ruleid, b.itemvalue;
SELECT COUNT(*) FROM models m, DM_getGainsChart_Clas(m.model) g;
SELECT COUNT(*) FROM models m, DM_getGainsChart_ClasL(m.model) g;
SELECT COUNT(*) FROM models m, DM_getGainsChart_Regr(m.model) g;
SELECT COUNT(*) FROM models m, DM_getGainsChart_RegrL(m.model) g;
