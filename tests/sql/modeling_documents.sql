-- Mining data, its data specification, and classification, clustering and
-- rule build tasks and a test task, made by nested calls and read back.
CREATE TABLE md (doc VARCHAR(4000));
INSERT INTO md VALUES (
  DM_setFldAlias(
    DM_setWhereClause(
      DM_setColumns(DM_defMiningData('', 'customers'),
                    '<Column name="age" sqlType="INTEGER"/><Column name="income" sqlType="DOUBLE"/><Column name="city" sqlType="VARCHAR"/>'),
      'age > 17'),
    'city', 'town'));
SELECT doc FROM md;
SELECT DM_getNumColumns(doc) || '|' || DM_getColumnName(doc, 3) || '|' || DM_getFldAlias(doc, 'city')
       || '|' || DM_getWhereClause(doc) FROM md;
SELECT CASE WHEN DM_getWhereClause(DM_setWhereClause(doc, NULL)) IS NULL THEN 'NULL' ELSE 'set' END FROM md;
SELECT DM_genDataSpec(doc) FROM md;

CREATE TABLE settings (kind VARCHAR(10), doc VARCHAR(4000));
INSERT INTO settings VALUES ('clas',
  '<DataMining><MiningSettings><LogicalDataSpec><MiningField name="age" type="numerical"/><MiningField name="town" type="categorical"/></LogicalDataSpec><ClasSettings/><FieldUsageEntry field="town" usageType="target"/></MiningSettings></DataMining>');
INSERT INTO settings VALUES ('clus',
  '<DataMining><MiningSettings><LogicalDataSpec><MiningField name="age" type="numerical"/><MiningField name="income" type="numerical"/></LogicalDataSpec><ClusSettings/></MiningSettings></DataMining>');
INSERT INTO settings VALUES ('rule',
  '<DataMining><MiningSettings><LogicalDataSpec><MiningField name="age" type="categorical"/><MiningField name="town" type="categorical"/></LogicalDataSpec><RuleSettings/><FieldUsageEntry field="age" usageType="group"/><FieldUsageEntry field="town" usageType="item"/></MiningSettings></DataMining>');

CREATE TABLE tasks (kind VARCHAR(10), doc VARCHAR(8000));
INSERT INTO tasks SELECT 'clas', DM_setErrorTab(DM_setProgTab(
    DM_defClasBldTask('', md.doc, md.doc, s.doc), 'progress'), 'errors')
  FROM md, settings s WHERE s.kind = 'clas';
INSERT INTO tasks SELECT 'clus', DM_defClusBldTask('', md.doc, s.doc) FROM md, settings s WHERE s.kind = 'clus';
INSERT INTO tasks SELECT 'rule', DM_defRuleBldTask('', md.doc, s.doc) FROM md, settings s WHERE s.kind = 'rule';
INSERT INTO tasks SELECT 'test', DM_defClasTestTask('', md.doc, 'models', 'model', 'modelid', 'm1') FROM md;

SELECT kind, doc FROM tasks ORDER BY kind;
SELECT DM_getClasTrnData(doc) FROM tasks WHERE kind = 'clas';
SELECT DM_getClasValData(doc) FROM tasks WHERE kind = 'clas';
SELECT DM_getClasSettings(doc) FROM tasks WHERE kind = 'clas';
SELECT DM_getErrorTab(doc) || '|' || DM_getProgTab(doc) FROM tasks WHERE kind = 'clas';
SELECT DM_getClusSettings(doc) FROM tasks WHERE kind = 'clus';
SELECT DM_getNumColumns(DM_getClusTrnData(doc)) FROM tasks WHERE kind = 'clus';
SELECT DM_getRuleSettings(doc) FROM tasks WHERE kind = 'rule';
SELECT DM_getFldAlias(DM_getRuleTrnData(doc), 'city') FROM tasks WHERE kind = 'rule';
SELECT DM_getClasMdlTab(doc) || '|' || DM_getClasMdlCol(doc) || '|' || DM_getClasMdlIdCol(doc)
       || '|' || DM_getClasMdlId(doc) FROM tasks WHERE kind = 'test';
SELECT DM_getClasTestData(doc) FROM tasks WHERE kind = 'test';
