-- The modeling functions the other scripts leave out: name mappings and
-- taxonomies of a mining-data document read back and removed, the common,
-- classification, clustering and rule values of settings set and read
-- back, a regression build task and test task, and the routine process's
-- variables and error log.
CREATE TABLE data_doc (doc VARCHAR(4000));
INSERT INTO data_doc VALUES (
  DM_setFldOutlLim(
    DM_addTaxMap(
      DM_addTax(
        DM_addNmp(
          DM_addNmp(
            DM_genDataSpec(DM_setColumns(DM_defMiningData('', 'customers'),
                           '<Column name="age" sqlType="INTEGER"/><Column name="income" sqlType="DOUBLE"/><Column name="city" sqlType="VARCHAR"/>')),
            'towns', 'TOWNS', 'code', 'label'),
          'states', 'STATES', 'scode', 'slabel'),
        'regions', 'REGIONS', 'town', 'region', 'towns', 0),
      'regions', 'COUNTRIES', 'region', 'country', 'states', 1),
    'income', 10, 250000));
SELECT DM_getNumNmp(doc) || '|' || DM_getNmpName(doc, 2) || '|' || DM_getNmpValCol(doc, 'towns') || '|' || DM_getNmpMapValCol(doc, 'towns')
       || '|' || DM_getNumNmp(DM_remNmp(doc, 'towns')) || '|' || DM_getNmpName(DM_remNmp(doc, 'towns'), 1) FROM data_doc;
SELECT DM_getNumTax(doc) || '|' || DM_getTaxName(doc, 1) || '|' || DM_getTaxTabName(doc, 'regions', 2) || '|' || DM_getTaxParentCol(doc, 'regions', 1)
       || '|' || DM_getTaxParentNmp(doc, 'regions', 2) || '|' || DM_getTaxMapType(doc, 'regions', 1) || '|' || DM_getTaxMapType(doc, 'regions', 2)
       || '|' || DM_getNumTaxMap(DM_remTaxMap(doc, 'regions', 1), 'regions') || '|' || DM_getTaxTabName(DM_remTaxMap(doc, 'regions', 1), 'regions', 1)
       || '|' || DM_getNumTax(DM_remTax(doc, 'regions')) FROM data_doc;
SELECT CAST(ROUND(DM_getFldOutlLimLo(doc, 'income') * 1000) AS INTEGER) FROM data_doc;

CREATE TABLE settings (kind VARCHAR(10), doc VARCHAR(8000));
INSERT INTO settings SELECT 'clas',
  DM_setClasCostRate(
    DM_setFldWeight(
      DM_setFldOutlTreat(
        DM_setPowerOptions(DM_setMinData(DM_setExecTime(DM_useClasDataSpec('', doc), 30), 0.5), 'fast'),
        'income', 2),
      'age', 1.5),
    0.25)
  FROM data_doc;
INSERT INTO settings SELECT 'clus',
  DM_setDClusFldPar(
    DM_setFldSimMat(
      DM_addSimMat(
        DM_addSimMat(DM_setDClusPar(DM_useClusDataSpec('', doc), 'SimThr', 0.75), 'near', 'NEARTAB', 'from', 'to', 'sim'),
        'far', 'FARTAB', 'a', 'b', 'c'),
      'city', 'near'),
    'city', 'ValueWeighting', 'log')
  FROM data_doc;
INSERT INTO settings SELECT 'reg', DM_useRegDataSpec('', doc) FROM data_doc;
INSERT INTO settings SELECT 'rule',
  DM_addConItem(DM_addConItem(DM_setConType(DM_setMaxLen(DM_useRuleDataSpec('', doc), 4), 0), 'bread'), 'milk')
  FROM data_doc;
SELECT DM_getExecTime(doc) || '|' || CAST(ROUND(DM_getMinData(doc) * 1000) AS INTEGER) || '|' || DM_getPowerOptions(doc)
       || '|' || DM_getFldOutlTreat(doc, 'income') || '|' || CAST(ROUND(DM_getFldWeight(doc, 'age') * 1000) AS INTEGER)
       || '|' || CAST(ROUND(DM_getClasCostRate(doc) * 1000) AS INTEGER)
  FROM settings WHERE kind = 'clas';
SELECT CAST(ROUND(DM_getDClusPar(doc, 'SimThr') * 1000) AS INTEGER) || '|' || DM_getNumSimMat(doc) || '|' || DM_getSimMatName(doc, 2)
       || '|' || DM_getSimMatTab(doc, 'near') || '|' || DM_getSimMatVal1(doc, 'near') || '|' || DM_getSimMatVal2(doc, 'near')
       || '|' || DM_getSimMatSim(doc, 'near') || '|' || DM_getFldSimMat(doc, 'city') || '|' || DM_getDClusFldPar(doc, 'city', 'ValueWeighting')
       || '|' || DM_getNumSimMat(DM_remSimMat(doc, 'near'))
  FROM settings WHERE kind = 'clus';
SELECT CASE WHEN DM_getClusDataSpec(s.doc) = DM_getRegDataSpec(r.doc) AND DM_getRegDataSpec(r.doc) = DM_getRuleDataSpec(u.doc)
            THEN 'same' ELSE 'differs' END
  FROM settings s, settings r, settings u WHERE s.kind = 'clus' AND r.kind = 'reg' AND u.kind = 'rule';
SELECT DM_getMaxLen(doc) || '|' || DM_getConType(doc) || '|' || DM_getNumConItem(doc) || '|' || DM_getConItem(doc, 2)
       || '|' || DM_getNumConItem(DM_remConItem(doc, 'bread'))
  FROM settings WHERE kind = 'rule';

CREATE TABLE md (doc VARCHAR(4000));
INSERT INTO md VALUES (DM_setColumns(DM_defMiningData('', 'customers'), '<Column name="age" sqlType="INTEGER"/><Column name="income" sqlType="DOUBLE"/>'));
CREATE TABLE tasks (kind VARCHAR(10), doc VARCHAR(8000));
INSERT INTO tasks SELECT 'reg', DM_defRegBldTask('', md.doc, md.doc, DM_setRegTarget(DM_useRegDataSpec('', DM_genDataSpec(md.doc)), 'income')) FROM md;
INSERT INTO tasks SELECT 'test', DM_setProgTabTT(DM_setErrorTabTT(DM_defRegTestTask('', md.doc, 'models', 'model', 'modelid', 'r1'), 'errors'), 'progress') FROM md;
SELECT DM_getRegTargetFld(DM_getRegSettings(doc)) || '|' || DM_getNumColumns(DM_getRegTrnData(doc)) || '|' || DM_getNumColumns(DM_getRegValData(doc))
  FROM tasks WHERE kind = 'reg';
SELECT DM_getRegMdlTab(doc) || '|' || DM_getRegMdlCol(doc) || '|' || DM_getRegMdlIdCol(doc) || '|' || DM_getRegMdlId(doc)
       || '|' || DM_getErrorTabTT(doc) || '|' || DM_getProgTabTT(doc) || '|' || DM_getNumColumns(DM_getRegTestData(doc))
  FROM tasks WHERE kind = 'test';

-- The variables and the log depend on the process: only that they answer.
SELECT DM_setEnv('QRX_SCRIPTVALUE', 'abc');
SELECT CASE WHEN DM_getEnv() LIKE '%QRX_SCRIPTVALUE=abc%' THEN 'set' ELSE 'missing' END;
SELECT CASE WHEN COUNT(*) <= 3 THEN 'listed' ELSE 'too many' END FROM DM_getLastErrors(3);
