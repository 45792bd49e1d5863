-- A V6 neural clustering result converted to PMML (the clustering
-- section of tests/data/v6/demo_clusters.res as kind 13, then the agent's
-- text: the import object and a 1 x 2 map, through
-- qrxNeuralClusterConvertV6), imported and applied to records: the best
-- cluster of each. tests/scoring/test_neural_v6_convert.cpp converts the
-- same file to this document and checks that the restored map picks, for
-- every record here, the unit of the cluster the expected output names.
CREATE TABLE v6maps (name VARCHAR(20), model BLOB);
INSERT INTO v6maps VALUES ('map', DM_impClusModel('<?xml version="1.0" encoding="UTF-8" ?>
<PMML version="2.1">
 <Header copyright="Copyright (c) Velmora">
  <Application name="Velmora Mining" version="6.2"/>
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
 <ClusteringModel modelName="seg" modelClass="centerBased" functionName="clustering" algorithmName="neuralNetwork" numberOfClusters="2" x-similarityThreshold="0.5" x-quality="0.6">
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
  <ComparisonMeasure kind="distance">
   <squaredEuclidean/>
  </ComparisonMeasure>
  <ClusteringField field="size" similarityScale="1.5" compareFunction="absDiff"/>
  <ClusteringField field="colour" compareFunction="absDiff"/>
  <ClusteringField field="age" similarityScale="8" compareFunction="absDiff"/>
  <CenterFields>
   <DerivedField>
    <NormContinuous field="age">
     <LinearNorm orig="15" norm="0"/>
     <LinearNorm orig="39.8" norm="0.5"/>
     <LinearNorm orig="65" norm="1"/>
    </NormContinuous>
   </DerivedField>
   <DerivedField>
    <NormContinuous field="size">
     <LinearNorm orig="1" norm="0"/>
     <LinearNorm orig="2.5" norm="0.5"/>
     <LinearNorm orig="4" norm="1"/>
    </NormContinuous>
   </DerivedField>
   <DerivedField optype="continuous">
    <MapValues outputColumn="To" defaultValue="0" mapMissingTo="0">
     <FieldColumnPair field="colour" column="From"/>
     <InlineTable>
      <row>
       <From>blue</From>
       <To>1</To>
      </row>
     </InlineTable>
    </MapValues>
   </DerivedField>
   <DerivedField optype="continuous">
    <MapValues outputColumn="To" defaultValue="0" mapMissingTo="0">
     <FieldColumnPair field="colour" column="From"/>
     <InlineTable>
      <row>
       <From>green</From>
       <To>1</To>
      </row>
     </InlineTable>
    </MapValues>
   </DerivedField>
   <DerivedField optype="continuous">
    <MapValues outputColumn="To" defaultValue="0" mapMissingTo="0">
     <FieldColumnPair field="colour" column="From"/>
     <InlineTable>
      <row>
       <From>red</From>
       <To>1</To>
      </row>
     </InlineTable>
    </MapValues>
   </DerivedField>
  </CenterFields>
  <Cluster name="A" x-quality="0.5">
   <Extension name="Cluster">
    <Cluster x-quality="0.5">
     <Array n="5" type="real"> 0.1 0.15 0.2 0.25 0.3</Array>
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
   <Array n="5" type="real"> 0.1 0.15 0.2 0.25 0.3</Array>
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
     <Array n="5" type="real"> 0.4 0.45 0.5 0.55 0.6</Array>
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
   <Array n="5" type="real"> 0.4 0.45 0.5 0.55 0.6</Array>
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
CREATE TABLE people (id INTEGER, rec VARCHAR(300));
INSERT INTO people VALUES (1, '<row><column name="age">20</column><column name="size">1</column><column name="colour">red</column></row>');
INSERT INTO people VALUES (2, '<row><column name="age">35</column><column name="size">2</column><column name="colour">green</column></row>');
INSERT INTO people VALUES (3, '<row><column name="age">45</column><column name="size">4</column><column name="colour">blue</column></row>');
INSERT INTO people VALUES (4, '<row><column name="age">60</column><column name="size">4</column><column name="colour">blue</column></row>');
INSERT INTO people VALUES (5, '<row><column name="age">15</column><column name="size">1</column><column name="colour">red</column></row>');
INSERT INTO people VALUES (6, '<row><column name="age">65</column><column name="size">2</column><column name="colour">green</column></row>');
INSERT INTO people VALUES (7, '<row><column name="age">30</column><column name="size">1</column><column name="colour">blue</column></row>');
INSERT INTO people VALUES (8, '<row><column name="age">50</column><column name="size">4</column><column name="colour">red</column></row>');
SELECT p.id, CAST(DM_getClusterID(DM_applyClusModel(m.model, p.rec)) AS VARCHAR(20)) FROM people p, v6maps m WHERE m.name = 'map' ORDER BY p.id;
