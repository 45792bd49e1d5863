-- A data specification generated from mining data and edited, then
-- classification, clustering, regression and rule settings made on it by
-- nested calls and read back.
CREATE TABLE fielddefs (doc VARCHAR(4000));
INSERT INTO fielddefs VALUES (
  DM_setFldOutlLim(
    DM_setFldType(
      DM_addDataSpecFld(
        DM_genDataSpec(
          DM_setColumns(DM_defMiningData('', 'customers'),
                        '<Column name="age" sqlType="INTEGER"/><Column name="income" sqlType="DOUBLE"/><Column name="city" sqlType="VARCHAR"/>')),
        'segment'),
      'segment', 0),
    'income', 0, 250000));
SELECT doc FROM fielddefs;
SELECT DM_getNumFields(doc) || '|' || DM_getFldName(doc, 4) || '|' || DM_getFldType(doc, 'segment')
       || '|' || DM_getFldType(doc, 'age') || '|' || CAST(ROUND(DM_getFldOutlLimUp(doc, 'income') * 1000) AS INTEGER)
  FROM fielddefs;
SELECT DM_getNumFields(DM_remDataSpecFld(doc, 'segment')) FROM fielddefs;
SELECT DM_isCompatible(DM_remDataSpecFld(doc, 'segment'), doc) || '|' || DM_isCompatible(doc, DM_remDataSpecFld(doc, 'segment'))
  FROM fielddefs;

-- A name mapping and a taxonomy on the categorical field "city".
SELECT DM_getFldTax(DM_setFldTax(DM_addTax(DM_setFldNmp(DM_addNmp(doc, 'towns', 'TOWNS', 'code', 'label'),
                                                        'city', 'towns'),
                                            'regions', 'REGIONS', 'town', 'region', NULL, 0),
                                 'city', 'regions'), 'city')
       || '|' || DM_getFldNmp(DM_setFldNmp(DM_addNmp(doc, 'towns', 'TOWNS', 'code', 'label'), 'city', 'towns'), 'city')
       || '|' || DM_getNmpTabName(DM_addNmp(doc, 'towns', 'TOWNS', 'code', 'label'), 'towns')
       || '|' || DM_getNumTaxMap(DM_addTaxMap(DM_addTax(doc, 'regions', 'REGIONS', 'town', 'region', NULL, 0),
                                              'regions', 'STATES', 'region', 'state', NULL, 1), 'regions')
       || '|' || DM_getTaxChildCol(DM_addTaxMap(DM_addTax(doc, 'regions', 'REGIONS', 'town', 'region', NULL, 0),
                                                'regions', 'STATES', 'region', 'state', NULL, 1), 'regions', 2)
  FROM fielddefs;

CREATE TABLE settings (kind VARCHAR(10), doc VARCHAR(8000));
INSERT INTO settings SELECT 'clas',
  DM_setTreeClasPar(
    DM_setCostMat(
      DM_setClasTarget(DM_useClasDataSpec('', doc), 'segment'),
      'costs', 'actual', 'predicted', 'weight'),
    'MaxDth', 12)
  FROM fielddefs;
INSERT INTO settings SELECT 'clus',
  DM_setFldSimScale(
    DM_setMaxNumClus(DM_useClusDataSpec('', doc), 9),
    'income', 2.5)
  FROM fielddefs;
INSERT INTO settings SELECT 'reg',
  DM_setRSquared(DM_setRegTarget(DM_useRegDataSpec('', doc), 'income'), 0.25)
  FROM fielddefs;
INSERT INTO settings SELECT 'rule',
  DM_setMinConf(
    DM_setMinSupport(
      DM_setItemFld(DM_setGroup(DM_useRuleDataSpec('', doc), 'city'), 'segment'),
      0.1),
    0.5)
  FROM fielddefs;

SELECT kind, doc FROM settings ORDER BY kind;
SELECT DM_getClasTarget(doc) || '|' || DM_getCostMatTab(doc) || '|' || DM_getCostMatAV(doc)
       || '|' || DM_getCostMatPV(doc) || '|' || DM_getCostMatWGT(doc)
       || '|' || CAST(ROUND(DM_getTreeClasPar(doc, 'MaxDth') * 1000) AS INTEGER)
  FROM settings WHERE kind = 'clas';
SELECT DM_getClasDataSpec(doc) FROM settings WHERE kind = 'clas';
SELECT DM_getMaxNumClus(doc) || '|' || CAST(ROUND(DM_getFldSimScale(doc, 'income') * 1000) AS INTEGER)
       || '|' || CASE WHEN DM_getFldSimScale(doc, 'age') IS NULL THEN 'NULL' ELSE 'set' END
  FROM settings WHERE kind = 'clus';
SELECT DM_getRegTargetFld(doc) || '|' || CAST(ROUND(DM_getRSquared(doc) * 1000) AS INTEGER)
  FROM settings WHERE kind = 'reg';
SELECT DM_getGroup(doc) || '|' || DM_getItemFld(doc) || '|' || CAST(ROUND(DM_getMinSupport(doc) * 1000) AS INTEGER)
       || '|' || CAST(ROUND(DM_getMinConf(doc) * 1000) AS INTEGER)
  FROM settings WHERE kind = 'rule';
SELECT DM_getFldUsageType(DM_setFldUsageType(doc, 'age', 2), 'age') || '|'
       || CAST(ROUND(DM_getFldWeight(doc, 'age') * 1000) AS INTEGER) || '|' || DM_getFldOutlTreat(doc, 'income')
  FROM settings WHERE kind = 'clas';
