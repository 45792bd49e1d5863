-- V6 neural classification and value prediction results converted to
-- PMML (a 2-3-2 and a 2-3-1 network behind the results' own V6 sections,
-- through qrxNeuralClassConvertV6 and qrxNeuralPredictConvertV6), imported
-- and applied to records: the class, and the value in thousandths.
-- tests/scoring/test_neural_v6_convert.cpp converts the same files to these
-- documents and checks every expected row against the restored networks.
CREATE TABLE v6nets (name VARCHAR(20), model BLOB);
INSERT INTO v6nets VALUES ('risk', DM_impClasModel('<?xml version="1.0" encoding="UTF-8" ?>
<PMML version="2.1">
 <Header copyright="Copyright (c) Velmora">
  <Application name="Velmora Mining" version="8.1"/>
 </Header>
 <DataDictionary numberOfFields="3">
  <DataField name="colour" displayName="colour" optype="categorical">
   <Value value="red"/>
   <Value value="blue"/>
  </DataField>
  <DataField name="risk" displayName="risk" optype="categorical">
   <Value value="low"/>
   <Value value="high"/>
  </DataField>
  <DataField name="age" displayName="age" optype="continuous"/>
 </DataDictionary>
 <NeuralNetwork modelName="risk model" functionName="classification" algorithmName="neuralNetwork" activationFunction="logistic">
  <MiningSchema>
   <MiningField name="colour"/>
   <MiningField name="risk" usageType="predicted"/>
   <MiningField name="age" outliers="asExtremeValues" lowValue="5" highValue="95"/>
  </MiningSchema>
  <ModelStats>
   <UnivariateStats field="colour">
    <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
    <DiscrStats>
     <Array n="2" type="int"> 2 2</Array>
    </DiscrStats>
   </UnivariateStats>
   <UnivariateStats field="risk">
    <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
    <DiscrStats>
     <Array n="2" type="int"> 2 2</Array>
    </DiscrStats>
   </UnivariateStats>
   <UnivariateStats field="age">
    <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="5" maximum="95" mean="40" standardDeviation="38.5140666943045"/>
    <ContStats totalValuesSum="160" totalSquaresSum="10850">
     <Interval closure="openOpen" rightMargin="0"/>
     <Interval closure="closedOpen" leftMargin="0" rightMargin="25"/>
     <Interval closure="closedOpen" leftMargin="25" rightMargin="50"/>
     <Interval closure="closedOpen" leftMargin="50" rightMargin="75"/>
     <Interval closure="closedOpen" leftMargin="75" rightMargin="100"/>
     <Interval closure="closedOpen" leftMargin="100"/>
     <Array n="6" type="int"> 0 1 2 0 1 0</Array>
     <Array n="6" type="real"> 0 5 60 0 95 0</Array>
     <Array n="6" type="real"> 0 25 1800 0 9025 0</Array>
    </ContStats>
   </UnivariateStats>
  </ModelStats>
  <NeuralInputs>
   <NeuralInput id="0">
    <DerivedField>
     <NormContinuous field="age">
      <LinearNorm orig="5" norm="0"/>
      <LinearNorm orig="40" norm="0.5"/>
      <LinearNorm orig="95" norm="1"/>
     </NormContinuous>
    </DerivedField>
   </NeuralInput>
   <NeuralInput id="1">
    <DerivedField optype="continuous">
     <MapValues outputColumn="To" defaultValue="0.5" mapMissingTo="0.5">
      <FieldColumnPair field="colour" column="From"/>
      <InlineTable>
       <row>
        <From>blue</From>
        <To>1</To>
       </row>
       <row>
        <From>red</From>
        <To>0</To>
       </row>
      </InlineTable>
     </MapValues>
    </DerivedField>
   </NeuralInput>
  </NeuralInputs>
  <NeuralLayer>
   <Neuron id="2" bias="0">
    <Con from="0" weight="7.97616449178426"/>
    <Con from="1" weight="11.3985613127271"/>
   </Neuron>
   <Neuron id="3" bias="0">
    <Con from="0" weight="-1.86676190233249"/>
    <Con from="1" weight="-4.61033621333629"/>
   </Neuron>
   <Neuron id="4" bias="0">
    <Con from="0" weight="-6.63266160752982"/>
    <Con from="1" weight="5.1618795026618"/>
   </Neuron>
  </NeuralLayer>
  <NeuralLayer>
   <Neuron id="5" bias="0">
    <Con from="2" weight="-11.1544072007436"/>
    <Con from="3" weight="9.12213425319609"/>
    <Con from="4" weight="11.3738003030356"/>
   </Neuron>
   <Neuron id="6" bias="0">
    <Con from="2" weight="-1.00458946838995"/>
    <Con from="3" weight="2.45951214674781"/>
    <Con from="4" weight="4.19156295431668"/>
   </Neuron>
  </NeuralLayer>
  <NeuralOutputs>
   <NeuralOutput outputNeuron="5">
    <DerivedField>
     <NormDiscrete field="risk" value="high"/>
    </DerivedField>
   </NeuralOutput>
   <NeuralOutput outputNeuron="6">
    <DerivedField>
     <NormDiscrete field="risk" value="low"/>
    </DerivedField>
   </NeuralOutput>
  </NeuralOutputs>
 </NeuralNetwork>
</PMML>'));
INSERT INTO v6nets VALUES ('value', DM_impRegModel('<?xml version="1.0" encoding="UTF-8" ?>
<PMML version="2.1">
 <Header copyright="Copyright (c) Velmora">
  <Application name="Velmora Mining" version="8.1"/>
 </Header>
 <DataDictionary numberOfFields="3">
  <DataField name="colour" displayName="colour" optype="categorical">
   <Value value="red"/>
   <Value value="blue"/>
  </DataField>
  <DataField name="age" displayName="age" optype="continuous"/>
  <DataField name="value" displayName="value" optype="continuous"/>
 </DataDictionary>
 <NeuralNetwork modelName="value model" functionName="regression" algorithmName="neuralNetwork" activationFunction="logistic">
  <MiningSchema>
   <MiningField name="colour"/>
   <MiningField name="age" outliers="asExtremeValues" lowValue="5" highValue="95"/>
   <MiningField name="value" usageType="predicted" lowValue="7.5" highValue="32.5"/>
  </MiningSchema>
  <ModelStats>
   <UnivariateStats field="colour">
    <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
    <DiscrStats>
     <Array n="2" type="int"> 2 2</Array>
    </DiscrStats>
   </UnivariateStats>
   <UnivariateStats field="age">
    <Counts totalFreq="4" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="5" maximum="95" mean="40" standardDeviation="38.5140666943045"/>
    <ContStats totalValuesSum="160" totalSquaresSum="10850">
     <Interval closure="openOpen" rightMargin="0"/>
     <Interval closure="closedOpen" leftMargin="0" rightMargin="25"/>
     <Interval closure="closedOpen" leftMargin="25" rightMargin="50"/>
     <Interval closure="closedOpen" leftMargin="50" rightMargin="75"/>
     <Interval closure="closedOpen" leftMargin="75" rightMargin="100"/>
     <Interval closure="closedOpen" leftMargin="100"/>
     <Array n="6" type="int"> 0 1 2 0 1 0</Array>
     <Array n="6" type="real"> 0 5 60 0 95 0</Array>
     <Array n="6" type="real"> 0 25 1800 0 9025 0</Array>
    </ContStats>
   </UnivariateStats>
   <UnivariateStats field="value">
    <Counts totalFreq="3" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="10" maximum="30" mean="20" standardDeviation="10"/>
    <ContStats totalValuesSum="60" totalSquaresSum="1400">
     <Interval closure="openOpen" rightMargin="0"/>
     <Interval closure="closedOpen" leftMargin="0" rightMargin="25"/>
     <Interval closure="closedOpen" leftMargin="25" rightMargin="50"/>
     <Interval closure="closedOpen" leftMargin="50" rightMargin="75"/>
     <Interval closure="closedOpen" leftMargin="75" rightMargin="100"/>
     <Interval closure="closedOpen" leftMargin="100"/>
     <Array n="6" type="int"> 0 2 1 0 0 0</Array>
     <Array n="6" type="real"> 0 30 30 0 0 0</Array>
     <Array n="6" type="real"> 0 500 900 0 0 0</Array>
    </ContStats>
   </UnivariateStats>
  </ModelStats>
  <NeuralInputs>
   <NeuralInput id="0">
    <DerivedField>
     <NormContinuous field="age">
      <LinearNorm orig="5" norm="0"/>
      <LinearNorm orig="40" norm="0.5"/>
      <LinearNorm orig="95" norm="1"/>
     </NormContinuous>
    </DerivedField>
   </NeuralInput>
   <NeuralInput id="1">
    <DerivedField optype="continuous">
     <MapValues outputColumn="To" defaultValue="0.5" mapMissingTo="0.5">
      <FieldColumnPair field="colour" column="From"/>
      <InlineTable>
       <row>
        <From>blue</From>
        <To>1</To>
       </row>
       <row>
        <From>red</From>
        <To>0</To>
       </row>
      </InlineTable>
     </MapValues>
    </DerivedField>
   </NeuralInput>
  </NeuralInputs>
  <NeuralLayer>
   <Neuron id="2" bias="0">
    <Con from="0" weight="-3.87494516090228"/>
    <Con from="1" weight="7.28319984622144"/>
   </Neuron>
   <Neuron id="3" bias="0">
    <Con from="0" weight="-3.64867099092258"/>
    <Con from="1" weight="3.90322943214974"/>
   </Neuron>
   <Neuron id="4" bias="0">
    <Con from="0" weight="-0.311126983722081"/>
    <Con from="1" weight="-4.73761543394987"/>
   </Neuron>
  </NeuralLayer>
  <NeuralLayer>
   <Neuron id="5" bias="0">
    <Con from="2" weight="0.796743371481684"/>
    <Con from="3" weight="3.98371685740842"/>
    <Con from="4" weight="10.3345698184943"/>
   </Neuron>
  </NeuralLayer>
  <NeuralOutputs>
   <NeuralOutput outputNeuron="5">
    <DerivedField>
     <NormContinuous field="value">
      <LinearNorm orig="7.5" norm="0"/>
      <LinearNorm orig="10" norm="0.1"/>
      <LinearNorm orig="20" norm="0.5"/>
      <LinearNorm orig="30" norm="0.9"/>
      <LinearNorm orig="32.5" norm="1"/>
     </NormContinuous>
    </DerivedField>
   </NeuralOutput>
  </NeuralOutputs>
 </NeuralNetwork>
</PMML>'));
CREATE TABLE people (id INTEGER, rec VARCHAR(300));
INSERT INTO people VALUES (1, '<row><column name="age">5</column><column name="colour">red</column></row>');
INSERT INTO people VALUES (2, '<row><column name="age">30</column><column name="colour">blue</column></row>');
INSERT INTO people VALUES (3, '<row><column name="age">95</column><column name="colour">red</column></row>');
INSERT INTO people VALUES (4, '<row><column name="age">60</column><column name="colour">blue</column></row>');
INSERT INTO people VALUES (5, '<row><column name="age">10</column><column name="colour">blue</column></row>');
INSERT INTO people VALUES (6, '<row><column name="age">80</column><column name="colour">red</column></row>');
INSERT INTO people VALUES (7, '<row><column name="age">45</column><column name="colour">red</column></row>');
INSERT INTO people VALUES (8, '<row><column name="age">20</column><column name="colour">blue</column></row>');
SELECT 'risk', p.id, DM_getPredClass(DM_applyClasModel(m.model, p.rec)) FROM people p, v6nets m WHERE m.name = 'risk' ORDER BY p.id;
SELECT 'value', p.id, CAST(CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000) AS INTEGER) AS VARCHAR(20)) FROM people p, v6nets m WHERE m.name = 'value' ORDER BY p.id;
