-- A V6 tree classification result converted to PMML (tests/data/v6/tree_class.res
-- through qrxTreeClassConvertV6XML), imported and applied to a small table:
-- the class and confidence (in thousandths) of the leaf each row reaches.
CREATE TABLE v6models (name VARCHAR(20), model BLOB);
INSERT INTO v6models VALUES ('risk', DM_impClasModel('<?xml version="1.0" encoding="UTF-8" ?>
<PMML version="2.0">
 <Header copyright="Copyright (c) Velmora">
  <Application name="Bralto Tarnex Velmora" version="8.1"/>
 </Header>
 <DataDictionary numberOfFields="4">
  <DataField name="age" optype="continuous"/>
  <DataField name="colour" optype="categorical">
   <Value value="red"/>
   <Value value="green"/>
   <Value value="blue"/>
   <Value value="white"/>
  </DataField>
  <DataField name="size" optype="continuous"/>
  <DataField name="risk" optype="categorical">
   <Value value="low"/>
   <Value value="high"/>
  </DataField>
 </DataDictionary>
 <TreeModel modelName="risk tree" functionName="classification" splitCharacteristic="binarySplit">
  <Extension>
   <X-TreeModelExtension>
    <X-ConfusionMatrix>
     <Matrix>
      <Array type="int" n="2"> 50 7</Array>
      <Array type="int" n="2"> 7 36</Array>
     </Matrix>
    </X-ConfusionMatrix>
   </X-TreeModelExtension>
  </Extension>
  <MiningSchema>
   <MiningField name="age" usageType="active"/>
   <MiningField name="colour" usageType="active"/>
   <MiningField name="size" usageType="supplementary"/>
   <MiningField name="risk" usageType="predicted"/>
  </MiningSchema>
  <ModelStats>
   <Extension>
    <Partition name="low" size="57">
     <PartitionFieldStats field="age">
      <Counts totalFreq="57"/>
      <NumericInfo mean="40" minimum="19" maximum="79"/>
      <Array type="int" n="10"> 5 6 5 6 5 6 5 6 5 8</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="colour">
      <Counts totalFreq="57"/>
      <Array type="int" n="4"> 20 17 10 10</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="size">
      <Counts totalFreq="57"/>
      <NumericInfo mean="5" minimum="1" maximum="9"/>
      <Array type="int" n="10"> 6 6 6 6 6 6 6 6 6 3</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="risk">
      <Counts totalFreq="57"/>
      <Array type="int" n="2"> 57 0</Array>
     </PartitionFieldStats>
    </Partition>
    <Partition name="high" size="43">
     <PartitionFieldStats field="age">
      <Counts totalFreq="43"/>
      <NumericInfo mean="45" minimum="20" maximum="78"/>
      <Array type="int" n="10"> 5 4 5 4 5 4 5 4 5 3</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="colour">
      <Counts totalFreq="43"/>
      <Array type="int" n="4"> 10 13 10 10</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="size">
      <Counts totalFreq="43"/>
      <NumericInfo mean="5.5" minimum="2" maximum="8"/>
      <Array type="int" n="10"> 4 4 4 4 4 4 4 4 4 7</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="risk">
      <Counts totalFreq="43"/>
      <Array type="int" n="2"> 0 43</Array>
     </PartitionFieldStats>
    </Partition>
   </Extension>
   <UnivariateStats field="age">
    <Counts totalFreq="100"/>
    <NumericInfo mean="41.5" minimum="18" maximum="80"/>
    <ContStats>
     <Interval closure="openClosed" leftMargin="18" rightMargin="24.2"/>
     <Interval closure="openClosed" leftMargin="24.2" rightMargin="30.4"/>
     <Interval closure="openClosed" leftMargin="30.4" rightMargin="36.6"/>
     <Interval closure="openClosed" leftMargin="36.6" rightMargin="42.8"/>
     <Interval closure="openClosed" leftMargin="42.8" rightMargin="49"/>
     <Interval closure="openClosed" leftMargin="49" rightMargin="55.2"/>
     <Interval closure="openClosed" leftMargin="55.2" rightMargin="61.4"/>
     <Interval closure="openClosed" leftMargin="61.4" rightMargin="67.6"/>
     <Interval closure="openClosed" leftMargin="67.6" rightMargin="73.8"/>
     <Interval closure="openClosed" leftMargin="73.8" rightMargin="80"/>
     <Array type="int" n="10"> 10 10 10 10 10 10 10 10 10 10</Array>
    </ContStats>
   </UnivariateStats>
   <UnivariateStats field="colour">
    <Counts totalFreq="100"/>
    <DiscrStats>
     <Array type="int" n="4"> 30 30 20 20</Array>
    </DiscrStats>
   </UnivariateStats>
   <UnivariateStats field="size">
    <Counts totalFreq="100"/>
    <NumericInfo mean="5.25" minimum="0" maximum="10"/>
    <ContStats>
     <Interval closure="openClosed" leftMargin="0" rightMargin="1"/>
     <Interval closure="openClosed" leftMargin="1" rightMargin="2"/>
     <Interval closure="openClosed" leftMargin="2" rightMargin="3"/>
     <Interval closure="openClosed" leftMargin="3" rightMargin="4"/>
     <Interval closure="openClosed" leftMargin="4" rightMargin="5"/>
     <Interval closure="openClosed" leftMargin="5" rightMargin="6"/>
     <Interval closure="openClosed" leftMargin="6" rightMargin="7"/>
     <Interval closure="openClosed" leftMargin="7" rightMargin="8"/>
     <Interval closure="openClosed" leftMargin="8" rightMargin="9"/>
     <Interval closure="openClosed" leftMargin="9" rightMargin="10"/>
     <Array type="int" n="10"> 1 2 3 4 5 6 7 8 9 55</Array>
    </ContStats>
   </UnivariateStats>
   <UnivariateStats field="risk">
    <Counts totalFreq="100"/>
    <DiscrStats>
     <Array type="int" n="2"> 57 43</Array>
    </DiscrStats>
   </UnivariateStats>
  </ModelStats>
  <Node score="low" recordCount="100">
   <Extension>
    <Partition name="1" size="100">
     <PartitionFieldStats field="age">
      <Counts totalFreq="100"/>
      <Array type="int" n="10"> 10 10 10 10 10 10 10 10 10 10</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="colour">
      <Counts totalFreq="100"/>
      <Array type="int" n="4"> 30 30 20 20</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="size">
      <Counts totalFreq="100"/>
      <Array type="int" n="10"> 1 2 3 4 5 6 7 8 9 55</Array>
     </PartitionFieldStats>
     <PartitionFieldStats field="risk">
      <Counts totalFreq="100"/>
      <Array type="int" n="2"> 57 43</Array>
     </PartitionFieldStats>
    </Partition>
   </Extension>
   <True/>
   <ScoreDistribution value="low" recordCount="57"/>
   <ScoreDistribution value="high" recordCount="43"/>
   <Node score="high" recordCount="40">
    <Extension>
     <Partition name="1.1" size="40">
      <PartitionFieldStats field="age">
       <Counts totalFreq="40"/>
       <Array type="int" n="10"> 1 0 0 0 0 0 0 0 0 39</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="colour">
       <Counts totalFreq="40"/>
       <Array type="int" n="4"> 40 0 0 0</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="size">
       <Counts totalFreq="40"/>
       <Array type="int" n="10"> 40 0 0 0 0 0 0 0 0 0</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="risk">
       <Counts totalFreq="40"/>
       <Array type="int" n="2"> 40 0</Array>
      </PartitionFieldStats>
     </Partition>
    </Extension>
    <SimplePredicate field="age" operator="lessThan" value="30.5"/>
    <ScoreDistribution value="low" recordCount="10"/>
    <ScoreDistribution value="high" recordCount="30"/>
    <Node score="high" recordCount="25">
     <Extension>
      <Partition name="1.1.1" size="25">
       <PartitionFieldStats field="age">
        <Counts totalFreq="25"/>
        <Array type="int" n="10"> 2 0 0 0 0 0 0 0 0 23</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="colour">
        <Counts totalFreq="25"/>
        <Array type="int" n="4"> 25 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="size">
        <Counts totalFreq="25"/>
        <Array type="int" n="10"> 25 0 0 0 0 0 0 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="risk">
        <Counts totalFreq="25"/>
        <Array type="int" n="2"> 25 0</Array>
       </PartitionFieldStats>
      </Partition>
     </Extension>
     <SimplePredicate field="colour" operator="equal" value="red"/>
     <ScoreDistribution value="low" recordCount="2"/>
     <ScoreDistribution value="high" recordCount="23"/>
    </Node>
    <Node score="low" recordCount="15">
     <Extension>
      <Partition name="1.1.2" size="15">
       <PartitionFieldStats field="age">
        <Counts totalFreq="15"/>
        <Array type="int" n="10"> 3 0 0 0 0 0 0 0 0 12</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="colour">
        <Counts totalFreq="15"/>
        <Array type="int" n="4"> 15 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="size">
        <Counts totalFreq="15"/>
        <Array type="int" n="10"> 15 0 0 0 0 0 0 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="risk">
        <Counts totalFreq="15"/>
        <Array type="int" n="2"> 15 0</Array>
       </PartitionFieldStats>
      </Partition>
     </Extension>
     <True/>
     <ScoreDistribution value="low" recordCount="8"/>
     <ScoreDistribution value="high" recordCount="7"/>
    </Node>
   </Node>
   <Node score="low" recordCount="60">
    <Extension>
     <Partition name="1.2" size="60">
      <PartitionFieldStats field="age">
       <Counts totalFreq="60"/>
       <Array type="int" n="10"> 4 0 0 0 0 0 0 0 0 56</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="colour">
       <Counts totalFreq="60"/>
       <Array type="int" n="4"> 60 0 0 0</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="size">
       <Counts totalFreq="60"/>
       <Array type="int" n="10"> 60 0 0 0 0 0 0 0 0 0</Array>
      </PartitionFieldStats>
      <PartitionFieldStats field="risk">
       <Counts totalFreq="60"/>
       <Array type="int" n="2"> 60 0</Array>
      </PartitionFieldStats>
     </Partition>
    </Extension>
    <True/>
    <ScoreDistribution value="low" recordCount="47"/>
    <ScoreDistribution value="high" recordCount="13"/>
    <Node score="low" recordCount="45">
     <Extension>
      <Partition name="1.2.1" size="45">
       <PartitionFieldStats field="age">
        <Counts totalFreq="45"/>
        <Array type="int" n="10"> 5 0 0 0 0 0 0 0 0 40</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="colour">
        <Counts totalFreq="45"/>
        <Array type="int" n="4"> 45 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="size">
        <Counts totalFreq="45"/>
        <Array type="int" n="10"> 45 0 0 0 0 0 0 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="risk">
        <Counts totalFreq="45"/>
        <Array type="int" n="2"> 45 0</Array>
       </PartitionFieldStats>
      </Partition>
     </Extension>
     <CompoundPredicate booleanOperator="or">
      <SimplePredicate field="colour" operator="equal" value="green"/>
      <SimplePredicate field="colour" operator="equal" value="blue"/>
      <SimplePredicate field="colour" operator="equal" value="white"/>
     </CompoundPredicate>
     <ScoreDistribution value="low" recordCount="42"/>
     <ScoreDistribution value="high" recordCount="3"/>
    </Node>
    <Node score="high" recordCount="15">
     <Extension>
      <Partition name="1.2.2" size="15">
       <PartitionFieldStats field="age">
        <Counts totalFreq="15"/>
        <Array type="int" n="10"> 6 0 0 0 0 0 0 0 0 9</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="colour">
        <Counts totalFreq="15"/>
        <Array type="int" n="4"> 15 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="size">
        <Counts totalFreq="15"/>
        <Array type="int" n="10"> 15 0 0 0 0 0 0 0 0 0</Array>
       </PartitionFieldStats>
       <PartitionFieldStats field="risk">
        <Counts totalFreq="15"/>
        <Array type="int" n="2"> 15 0</Array>
       </PartitionFieldStats>
      </Partition>
     </Extension>
     <True/>
     <ScoreDistribution value="low" recordCount="5"/>
     <ScoreDistribution value="high" recordCount="10"/>
    </Node>
   </Node>
  </Node>
 </TreeModel>
</PMML>
'));
CREATE TABLE v6people (id INTEGER, age DOUBLE PRECISION, colour VARCHAR(10));
INSERT INTO v6people VALUES (1, 25, 'red');
INSERT INTO v6people VALUES (2, 25, 'green');
INSERT INTO v6people VALUES (3, 40, 'blue');
INSERT INTO v6people VALUES (4, 40, 'red');
INSERT INTO v6people VALUES (5, 30.5, 'white');
SELECT p.id, DM_getPredClass(DM_applyClasModel(m.model, p.rec)),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, p.rec)) * 1000) AS INTEGER)
FROM (SELECT id, '<row><column name="age">' || CAST(age AS VARCHAR(30)) || '</column>' || '<column name="colour">' || colour || '</column></row>' AS rec FROM v6people) p, v6models m
WHERE m.name = 'risk' ORDER BY p.id;
