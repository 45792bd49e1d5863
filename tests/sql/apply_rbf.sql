-- An RBF model (mean 5; a center root, a center leaf 2 and a constant leaf 3
-- split by the sign of x) stored in a table and applied to records with all,
-- some and none of its values, and with a category it does not list (the
-- field counts as missing, with warning 3261). The expected values and
-- warnings come from apply_rbf.py.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('rbf', DM_impRegModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1"><Header copyright="test"/>
<DataDictionary numberOfFields="4"><DataField name="x" optype="continuous"/><DataField name="z" optype="continuous"/><DataField name="k" optype="categorical"><Value value="a"/><Value value="b"/></DataField><DataField name="y" optype="continuous"/></DataDictionary>
<RBFModel modelName="rbf" functionName="regression" meanPredictedValue="5">
<MiningSchema><MiningField name="x"/><MiningField name="z"/><MiningField name="k"/><MiningField name="y" usageType="predicted"/></MiningSchema>
<ModelStats><UnivariateStats field="x"><Counts totalFreq="1"/><NumericInfo minimum="0" maximum="1" mean="0" standardDeviation="0"/><ContStats totalValuesSum="0" totalSquaresSum="0"><Interval closure="closedOpen" leftMargin="-100" rightMargin="100"/><Array n="1" type="int">1</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></ContStats></UnivariateStats><UnivariateStats field="z"><Counts totalFreq="1"/><NumericInfo minimum="0" maximum="1" mean="0" standardDeviation="0"/><ContStats totalValuesSum="0" totalSquaresSum="0"><Interval closure="closedOpen" leftMargin="-100" rightMargin="100"/><Array n="1" type="int">1</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></ContStats></UnivariateStats><UnivariateStats field="k"><Counts totalFreq="2"/><DiscrStats><Array n="2" type="string">a b</Array><Array n="2" type="int">1 1</Array></DiscrStats></UnivariateStats><UnivariateStats field="y"><Counts totalFreq="1"/><NumericInfo minimum="0" maximum="1" mean="0" standardDeviation="0"/><ContStats totalValuesSum="0" totalSquaresSum="0"><Interval closure="closedOpen" leftMargin="-100" rightMargin="100"/><Array n="1" type="int">1</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></ContStats></UnivariateStats></ModelStats>
<Region name="1" parentName="0" type="BRANCH" weight="1.5"><Centers><Array n="4" type="real">0 0 0.5 0.5</Array></Centers><Variances><Array n="4" type="real">1 4 1 1</Array></Variances><CoVariances><Array n="4" type="real">1 0 0 0</Array></CoVariances><Partition name="1"><PartitionFieldStats field="x"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats><PartitionFieldStats field="z"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats><PartitionFieldStats field="k"><Counts totalFreq="0"/><Array n="2" type="int">0 0</Array></PartitionFieldStats><PartitionFieldStats field="y"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats></Partition></Region>
<Region name="2" parentName="1" type="LEAF" weight="-0.5"><Centers><Array n="4" type="real">2 1 1 0</Array></Centers><Variances><Array n="4" type="real">1 0 1 1</Array></Variances><CoVariances><Array n="4" type="real">0 0 0 0</Array></CoVariances><Partition name="2"><PartitionFieldStats field="x"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats><PartitionFieldStats field="z"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats><PartitionFieldStats field="k"><Counts totalFreq="0"/><Array n="2" type="int">0 0</Array></PartitionFieldStats><PartitionFieldStats field="y"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats></Partition></Region>
<Region name="3" parentName="1" type="CONSTANT" weight="3.25"><Centers><Array n="4" type="real">-2 0 0 1</Array></Centers><Variances><Array n="4" type="real">1 1 1 1</Array></Variances><CoVariances><Array n="4" type="real">0 0 0 0</Array></CoVariances><Partition name="3"><PartitionFieldStats field="x"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats><PartitionFieldStats field="z"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats><PartitionFieldStats field="k"><Counts totalFreq="0"/><Array n="2" type="int">0 0</Array></PartitionFieldStats><PartitionFieldStats field="y"><Counts totalFreq="0"/><NumericInfo minimum="0" maximum="0" mean="0" standardDeviation="0"/><Array n="1" type="int">0</Array><Array n="1" type="real">0</Array><Array n="1" type="real">0</Array></PartitionFieldStats></Partition></Region>
</RBFModel></PMML>'));
CREATE TABLE points (id INTEGER, rec VARCHAR(200));
INSERT INTO points VALUES (1, '<row><column name="x">1</column><column name="z">2</column><column name="k">a</column></row>');
INSERT INTO points VALUES (2, '<row><column name="x">-1</column><column name="z">0</column><column name="k">b</column></row>');
INSERT INTO points VALUES (3, '<row><column name="x">0.5</column></row>');
INSERT INTO points VALUES (4, '<row><column name="k">a</column></row>');
INSERT INTO points VALUES (5, '<row><column name="z">1</column></row>');
INSERT INTO points VALUES (6, '<row><column name="other">1</column></row>');
INSERT INTO points VALUES (7, '<row><column name="x">3</column><column name="z">-1</column><column name="k">c</column></row>');
INSERT INTO points VALUES (8, '<row><column name="k">d</column></row>');
SELECT p.id,
       CASE WHEN DM_getPredValue(DM_applyRegModel(m.model, p.rec)) IS NULL THEN 'NULL'
            ELSE CAST(CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000) AS INTEGER) AS VARCHAR(20)) END,
       CASE WHEN DM_getRBFRegionID(DM_applyRegModel(m.model, p.rec)) IS NULL THEN 'NULL'
            ELSE CAST(DM_getRBFRegionID(DM_applyRegModel(m.model, p.rec)) AS VARCHAR(20)) END
FROM points p, models m WHERE m.name = 'rbf' AND p.id < 8 ORDER BY p.id;
-- A call reports its first warning of a statement only: the record that
-- scores NULL for its unlisted category has a statement of its own.
SELECT p.id,
       CASE WHEN DM_getPredValue(DM_applyRegModel(m.model, p.rec)) IS NULL THEN 'NULL'
            ELSE CAST(CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000) AS INTEGER) AS VARCHAR(20)) END,
       CASE WHEN DM_getRBFRegionID(DM_applyRegModel(m.model, p.rec)) IS NULL THEN 'NULL'
            ELSE CAST(DM_getRBFRegionID(DM_applyRegModel(m.model, p.rec)) AS VARCHAR(20)) END
FROM points p, models m WHERE m.name = 'rbf' AND p.id = 8;
