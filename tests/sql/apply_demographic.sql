-- A demographic clustering model of our own (colour, size, age; two
-- clusters) imported from PMML and applied to a table of records: best
-- cluster, its score and quality, the second cluster and the confidence.
-- A record with a missing column compares its other fields. The expected
-- values come from tests/scoring/demographic_terms.py sql.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('seg', DM_impClusModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1"><Header copyright="test"><Application name="Velmora Mining" version="8.1"/></Header>
<DataDictionary numberOfFields="3">
<DataField name="size" optype="continuous"><Value value="1"/><Value value="2"/><Value value="4"/></DataField>
<DataField name="colour" optype="categorical"><Value value="red"/><Value value="green"/><Value value="blue"/></DataField>
<DataField name="age" optype="continuous"/>
</DataDictionary>
<ClusteringModel modelName="seg" modelClass="distributionBased" functionName="clustering" algorithmName="Demographic" numberOfClusters="2" x-similarityThreshold="0.5">
<MiningSchema><MiningField name="size"/><MiningField name="colour"/><MiningField name="age" lowValue="20" highValue="60"/></MiningSchema>
<ModelStats>
<UnivariateStats field="size"><Counts totalFreq="10" invalidFreq="0" missingFreq="0"/><DiscrStats><Array n="3" type="int">4 4 2</Array></DiscrStats></UnivariateStats>
<UnivariateStats field="colour"><Counts totalFreq="10" invalidFreq="0" missingFreq="0"/><DiscrStats><Array n="3" type="int">5 3 2</Array></DiscrStats></UnivariateStats>
<UnivariateStats field="age"><Counts totalFreq="10" invalidFreq="0" missingFreq="0"/>
<NumericInfo minimum="15" maximum="65" mean="39.8" standardDeviation="16.6052200627795"/>
<ContStats totalValuesSum="398" totalSquaresSum="18322">
<Interval closure="openOpen" rightMargin="20"/><Interval closure="closedOpen" leftMargin="20" rightMargin="30"/>
<Interval closure="closedOpen" leftMargin="30" rightMargin="40"/><Interval closure="closedOpen" leftMargin="40" rightMargin="50"/>
<Interval closure="closedOpen" leftMargin="50" rightMargin="60"/><Interval closure="closedOpen" leftMargin="60"/>
<Array n="6" type="int">1 2 2 2 2 1</Array><Array n="6" type="real">15 47 71 85 115 65</Array>
<Array n="6" type="real">225 1109 2533 3617 6613 4225</Array></ContStats></UnivariateStats>
</ModelStats>
<ComparisonMeasure kind="similarity"><cityBlock/></ComparisonMeasure>
<ClusteringField field="size" similarityScale="1.5" compareFunction="gaussSim"/>
<ClusteringField field="colour" compareFunction="equal"/>
<ClusteringField field="age" similarityScale="8" compareFunction="gaussSim"/>
<Cluster name="A"><Partition name="A" size="4">
<PartitionFieldStats field="size"><Counts totalFreq="4" invalidFreq="0" missingFreq="0"/><Array n="3" type="int">3 1 0</Array></PartitionFieldStats>
<PartitionFieldStats field="colour"><Counts totalFreq="4" invalidFreq="0" missingFreq="0"/><Array n="2" type="int">3 1</Array></PartitionFieldStats>
<PartitionFieldStats field="age"><Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
<NumericInfo minimum="15" maximum="38" mean="25" standardDeviation="9.62635271879577"/>
<Array n="6" type="int">1 2 1 0 0 0</Array><Array n="6" type="real">15 47 38 0 0 0</Array><Array n="6" type="real">225 1109 1444 0 0 0</Array>
</PartitionFieldStats></Partition></Cluster>
<Cluster name="B"><Partition name="B" size="6">
<PartitionFieldStats field="size"><Counts totalFreq="6" invalidFreq="0" missingFreq="0"/><Array n="3" type="int">1 3 2</Array></PartitionFieldStats>
<PartitionFieldStats field="colour"><Counts totalFreq="6" invalidFreq="0" missingFreq="0"/><Array n="3" type="int">2 2 2</Array></PartitionFieldStats>
<PartitionFieldStats field="age"><Counts totalFreq="6" invalidFreq="0" missingFreq="0"/>
<NumericInfo minimum="33" maximum="65" mean="49.6666666666667" standardDeviation="12.1928941054479"/>
<Array n="6" type="int">0 0 1 2 2 1</Array><Array n="6" type="real">0 0 33 85 115 65</Array><Array n="6" type="real">0 0 1089 3617 6613 4225</Array>
</PartitionFieldStats></Partition></Cluster>
</ClusteringModel></PMML>'));
CREATE TABLE people (id INTEGER, colour VARCHAR(10), size INTEGER, age DOUBLE PRECISION, rec VARCHAR(300));
INSERT INTO people VALUES (1, 'blue', 2, 30, NULL);
INSERT INTO people VALUES (2, 'red', 1, 20, NULL);
INSERT INTO people VALUES (3, 'green', 4, 55, NULL);
INSERT INTO people VALUES (4, NULL, 2, 47.5, NULL);
INSERT INTO people VALUES (5, 'red', NULL, NULL, NULL);
INSERT INTO people VALUES (6, 'blue', 4, 64, NULL);
UPDATE people SET rec = '<row>'
  || COALESCE('<column name="colour">' || colour || '</column>', '')
  || COALESCE('<column name="size">' || CAST(size AS VARCHAR(10)) || '</column>', '')
  || COALESCE('<column name="age">' || CAST(age AS VARCHAR(30)) || '</column>', '')
  || '</row>';
SELECT p.id,
       DM_getClusterID(DM_applyClusModel(m.model, p.rec)),
       CAST(ROUND(DM_getClusScore(DM_applyClusModel(m.model, p.rec)) * 1000000) AS INTEGER),
       CAST(ROUND(DM_getClusQuality(DM_applyClusModel(m.model, p.rec)) * 1000000) AS INTEGER),
       DM_getClusterID2(DM_applyClusModel(m.model, p.rec)),
       CAST(ROUND(DM_getClusConfidence(DM_applyClusModel(m.model, p.rec)) * 1000000) AS INTEGER)
FROM people p, models m WHERE m.name = 'seg' ORDER BY p.id;
