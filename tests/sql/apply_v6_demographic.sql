-- A V6 demographic clustering result converted to PMML
-- (tests/data/v6/demo_clusters.res through qrxDemoClusterConvertV6: version
-- 8.0, a value-similarity table for colour), imported and applied to the
-- records of apply_demographic.sql: best cluster, its score and quality,
-- the second cluster and the confidence (reals times 10^6). The expected
-- values come from tests/scoring/demographic_terms.py v6.
CREATE TABLE v6segs (name VARCHAR(20), model BLOB);
INSERT INTO v6segs VALUES ('seg', DM_impClusModel('<?xml version="1.0" encoding="UTF-8" ?>
<PMML version="2.1">
 <Header copyright="Copyright (c) Velmora">
  <Application name="Velmora Mining" version="8"/>
 </Header>
 <DataDictionary numberOfFields="3">
  <DataField name="size" displayName="size" optype="continuous">
   <Value value="1"/>
   <Value value="2"/>
   <Value value="4"/>
  </DataField>
  <DataField name="colour" displayName="colour" optype="categorical">
   <Value value="red"/>
   <Value value="green"/>
   <Value value="blue"/>
  </DataField>
  <DataField name="age" displayName="age" optype="continuous"/>
 </DataDictionary>
 <ClusteringModel modelName="seg" modelClass="distributionBased" functionName="clustering" algorithmName="Demographic" numberOfClusters="2" x-similarityThreshold="0.5" x-quality="0.6">
  <Extension name="Matrix">
   <Matrix kind="symmetric" nbRows="2" nbCols="2">
    <Array n="1" type="real"> 1</Array>
    <Array n="2" type="real"> 0.3 1</Array>
   </Matrix>
  </Extension>
  <MiningSchema>
   <MiningField name="size"/>
   <MiningField name="colour"/>
   <MiningField name="age" lowValue="20" highValue="60"/>
  </MiningSchema>
  <ModelStats>
   <UnivariateStats field="size">
    <Counts totalFreq="10" invalidFreq="0" missingFreq="0"/>
    <DiscrStats>
     <Array n="3" type="int"> 4 4 2</Array>
    </DiscrStats>
   </UnivariateStats>
   <UnivariateStats field="colour">
    <Counts totalFreq="10" invalidFreq="0" missingFreq="0"/>
    <DiscrStats>
     <Array n="3" type="int"> 5 3 2</Array>
    </DiscrStats>
   </UnivariateStats>
   <UnivariateStats field="age">
    <Counts totalFreq="10" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="15" maximum="65" mean="39.8" standardDeviation="16.6052200627795"/>
    <ContStats totalValuesSum="398" totalSquaresSum="18322">
     <Interval closure="openOpen" rightMargin="20"/>
     <Interval closure="closedOpen" leftMargin="20" rightMargin="30"/>
     <Interval closure="closedOpen" leftMargin="30" rightMargin="40"/>
     <Interval closure="closedOpen" leftMargin="40" rightMargin="50"/>
     <Interval closure="closedOpen" leftMargin="50" rightMargin="60"/>
     <Interval closure="closedOpen" leftMargin="60"/>
     <Array n="6" type="int"> 1 2 2 2 2 1</Array>
     <Array n="6" type="real"> 15 47 71 85 115 65</Array>
     <Array n="6" type="real"> 225 1109 2533 3617 6613 4225</Array>
    </ContStats>
   </UnivariateStats>
  </ModelStats>
  <ComparisonMeasure kind="similarity">
   <cityBlock/>
  </ComparisonMeasure>
  <ClusteringField field="size" similarityScale="1.5" compareFunction="gaussSim"/>
  <ClusteringField field="colour" compareFunction="table">
   <Comparisons>
    <Matrix kind="symmetric" nbRows="3" nbCols="3">
     <Array n="1" type="real"> 1</Array>
     <Array n="2" type="real"> 0.5 1</Array>
     <Array n="3" type="real"> 0 0.2 1</Array>
    </Matrix>
   </Comparisons>
  </ClusteringField>
  <ClusteringField field="age" similarityScale="8" compareFunction="gaussSim"/>
  <CenterFields>
   <DerivedField>
    <NormContinuous field="age">
     <LinearNorm orig="15" norm="0"/>
     <LinearNorm orig="65" norm="1"/>
    </NormContinuous>
   </DerivedField>
   <DerivedField>
    <NormContinuous field="size">
     <LinearNorm orig="1" norm="0"/>
     <LinearNorm orig="4" norm="1"/>
    </NormContinuous>
   </DerivedField>
   <DerivedField>
    <NormDiscrete field="colour" value="red"/>
   </DerivedField>
   <DerivedField>
    <NormDiscrete field="colour" value="green"/>
   </DerivedField>
   <DerivedField>
    <NormDiscrete field="colour" value="blue"/>
   </DerivedField>
  </CenterFields>
  <Cluster name="A" x-quality="0.5">
   <Extension name="Cluster">
    <Cluster x-quality="0.5">
     <Array n="5" type="real"> 25 1.25 0.75 0.25 0</Array>
     <Partition name="A" size="4">
      <PartitionFieldStats field="size">
       <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
       <Array n="3" type="int"> 3 1 0</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="colour">
       <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
       <Array n="3" type="int"> 3 1 0</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="age">
       <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
       <NumericInfo minimum="15" maximum="38" mean="25" standardDeviation="9.62635271879577"/>
       <Array n="6" type="int"> 1 2 1 0 0 0</Array>
       <Array n="6" type="real"> 15 47 38 0 0 0</Array>
       <Array n="6" type="real"> 225 1109 1444 0 0 0</Array>
      </PartitionFieldStats>
     </Partition>
    </Cluster>
   </Extension>
   <Array n="5" type="real"> 25 1.25 0.75 0.25 0</Array>
   <Partition name="A" size="4">
    <PartitionFieldStats field="size">
     <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
     <Array n="3" type="int"> 3 1 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="colour">
     <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
     <Array n="3" type="int"> 3 1 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="age">
     <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="15" maximum="38" mean="25" standardDeviation="9.62635271879577"/>
     <Array n="6" type="int"> 1 2 1 0 0 0</Array>
     <Array n="6" type="real"> 15 47 38 0 0 0</Array>
     <Array n="6" type="real"> 225 1109 1444 0 0 0</Array>
    </PartitionFieldStats>
   </Partition>
  </Cluster>
  <Cluster name="B" x-quality="0.7">
   <Extension name="Cluster">
    <Cluster x-quality="0.7">
     <Array n="5" type="real"> 49.6666666666667 2.5 0.333333333333333 0.333333333333333 0.333333333333333</Array>
     <Partition name="B" size="6">
      <PartitionFieldStats field="size">
       <Counts totalFreq="6" invalidFreq="0" missingFreq="0"/>
       <Array n="3" type="int"> 1 3 2</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="colour">
       <Counts totalFreq="6" invalidFreq="0" missingFreq="0"/>
       <Array n="3" type="int"> 2 2 2</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="age">
       <Counts totalFreq="6" invalidFreq="0" missingFreq="0"/>
       <NumericInfo minimum="33" maximum="65" mean="49.6666666666667" standardDeviation="12.1928941054479"/>
       <Array n="6" type="int"> 0 0 1 2 2 1</Array>
       <Array n="6" type="real"> 0 0 33 85 115 65</Array>
       <Array n="6" type="real"> 0 0 1089 3617 6613 4225</Array>
      </PartitionFieldStats>
     </Partition>
    </Cluster>
   </Extension>
   <Array n="5" type="real"> 49.6666666666667 2.5 0.333333333333333 0.333333333333333 0.333333333333333</Array>
   <Partition name="B" size="6">
    <PartitionFieldStats field="size">
     <Counts totalFreq="6" invalidFreq="0" missingFreq="0"/>
     <Array n="3" type="int"> 1 3 2</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="colour">
     <Counts totalFreq="6" invalidFreq="0" missingFreq="0"/>
     <Array n="3" type="int"> 2 2 2</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="age">
     <Counts totalFreq="6" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="33" maximum="65" mean="49.6666666666667" standardDeviation="12.1928941054479"/>
     <Array n="6" type="int"> 0 0 1 2 2 1</Array>
     <Array n="6" type="real"> 0 0 33 85 115 65</Array>
     <Array n="6" type="real"> 0 0 1089 3617 6613 4225</Array>
    </PartitionFieldStats>
   </Partition>
  </Cluster>
 </ClusteringModel>
</PMML>'));
CREATE TABLE v6shoppers (id INTEGER, colour VARCHAR(10), size INTEGER, age DOUBLE PRECISION, rec VARCHAR(300));
INSERT INTO v6shoppers VALUES (1, 'blue', 2, 30, NULL);
INSERT INTO v6shoppers VALUES (2, 'red', 1, 20, NULL);
INSERT INTO v6shoppers VALUES (3, 'green', 4, 55, NULL);
INSERT INTO v6shoppers VALUES (4, NULL, 2, 47.5, NULL);
INSERT INTO v6shoppers VALUES (5, 'red', NULL, NULL, NULL);
INSERT INTO v6shoppers VALUES (6, 'blue', 4, 64, NULL);
UPDATE v6shoppers SET rec = '<row>'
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
FROM v6shoppers p, v6segs m WHERE m.name = 'seg' ORDER BY p.id;
