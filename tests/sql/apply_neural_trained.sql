-- The classification network that the agent's training made from the 8 x 8
-- grid of tests/scoring/test_neural_training.cpp (class a above the
-- diagonal, b below), written as PMML, imported and applied to the grid's
-- records: the class of each. That test trains the same network, writes
-- this document and checks every expected class against the network.
CREATE TABLE trained (name VARCHAR(20), model BLOB);
INSERT INTO trained VALUES ('diagonal', DM_impClasModel('<?xml version="1.0" encoding="UTF-8" ?>
<PMML version="2.1">
 <Header copyright="Copyright (c) Velmora">
  <Application name="Velmora Mining" version="8.1"/>
 </Header>
 <DataDictionary numberOfFields="3">
  <DataField name="class" displayName="class" optype="categorical">
   <Value value="a"/>
   <Value value="b"/>
  </DataField>
  <DataField name="x" displayName="x" optype="continuous"/>
  <DataField name="y" displayName="y" optype="continuous"/>
 </DataDictionary>
 <NeuralNetwork modelName="diagonal" functionName="classification" algorithmName="neuralNetwork" activationFunction="logistic">
  <MiningSchema>
   <MiningField name="class" usageType="predicted"/>
   <MiningField name="x" outliers="asExtremeValues" lowValue="0" highValue="1"/>
   <MiningField name="y" outliers="asExtremeValues" lowValue="0" highValue="1"/>
  </MiningSchema>
  <ModelStats>
   <UnivariateStats field="class">
    <Counts totalFreq="64" invalidFreq="0" missingFreq="0"/>
    <DiscrStats>
     <Array n="2" type="int"> 28 36</Array>
    </DiscrStats>
   </UnivariateStats>
   <UnivariateStats field="x">
    <Counts totalFreq="64" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="0" maximum="1" mean="0.5" standardDeviation="0"/>
    <ContStats totalValuesSum="32" totalSquaresSum="0">
     <Interval closure="openOpen" rightMargin="0"/>
     <Interval closure="closedOpen" leftMargin="0" rightMargin="0.1"/>
     <Interval closure="closedOpen" leftMargin="0.1" rightMargin="0.2"/>
     <Interval closure="closedOpen" leftMargin="0.2" rightMargin="0.3"/>
     <Interval closure="closedOpen" leftMargin="0.3" rightMargin="0.4"/>
     <Interval closure="closedOpen" leftMargin="0.4" rightMargin="0.5"/>
     <Interval closure="closedOpen" leftMargin="0.5" rightMargin="0.6"/>
     <Interval closure="closedOpen" leftMargin="0.6" rightMargin="0.7"/>
     <Interval closure="closedOpen" leftMargin="0.7" rightMargin="0.8"/>
     <Interval closure="closedOpen" leftMargin="0.8" rightMargin="0.9"/>
     <Interval closure="closedOpen" leftMargin="0.9" rightMargin="1"/>
     <Interval closure="closedOpen" leftMargin="1"/>
     <Array n="12" type="int"> 0 0 0 0 0 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 0 0 0 0 0</Array>
    </ContStats>
   </UnivariateStats>
   <UnivariateStats field="y">
    <Counts totalFreq="64" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="0" maximum="1" mean="0.5" standardDeviation="0"/>
    <ContStats totalValuesSum="32" totalSquaresSum="0">
     <Interval closure="openOpen" rightMargin="0"/>
     <Interval closure="closedOpen" leftMargin="0" rightMargin="0.1"/>
     <Interval closure="closedOpen" leftMargin="0.1" rightMargin="0.2"/>
     <Interval closure="closedOpen" leftMargin="0.2" rightMargin="0.3"/>
     <Interval closure="closedOpen" leftMargin="0.3" rightMargin="0.4"/>
     <Interval closure="closedOpen" leftMargin="0.4" rightMargin="0.5"/>
     <Interval closure="closedOpen" leftMargin="0.5" rightMargin="0.6"/>
     <Interval closure="closedOpen" leftMargin="0.6" rightMargin="0.7"/>
     <Interval closure="closedOpen" leftMargin="0.7" rightMargin="0.8"/>
     <Interval closure="closedOpen" leftMargin="0.8" rightMargin="0.9"/>
     <Interval closure="closedOpen" leftMargin="0.9" rightMargin="1"/>
     <Interval closure="closedOpen" leftMargin="1"/>
     <Array n="12" type="int"> 0 0 0 0 0 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 0 0 0 0 0</Array>
    </ContStats>
   </UnivariateStats>
  </ModelStats>
  <NeuralInputs>
   <NeuralInput id="0">
    <DerivedField>
     <NormContinuous field="x">
      <LinearNorm orig="0" norm="0"/>
      <LinearNorm orig="0.5" norm="0.5"/>
      <LinearNorm orig="1" norm="1"/>
     </NormContinuous>
    </DerivedField>
   </NeuralInput>
   <NeuralInput id="1">
    <DerivedField>
     <NormContinuous field="y">
      <LinearNorm orig="0" norm="0"/>
      <LinearNorm orig="0.5" norm="0.5"/>
      <LinearNorm orig="1" norm="1"/>
     </NormContinuous>
    </DerivedField>
   </NeuralInput>
  </NeuralInputs>
  <NeuralLayer>
   <Neuron id="2" bias="1.33662291765453">
    <Con from="0" weight="22.5535178316571"/>
    <Con from="1" weight="-22.3576727885859"/>
   </Neuron>
   <Neuron id="3" bias="-1.33596614884152">
    <Con from="0" weight="-22.5529807223858"/>
    <Con from="1" weight="22.3561573946945"/>
   </Neuron>
  </NeuralLayer>
  <NeuralOutputs>
   <NeuralOutput outputNeuron="2">
    <DerivedField>
     <NormDiscrete field="class" value="b"/>
    </DerivedField>
   </NeuralOutput>
   <NeuralOutput outputNeuron="3">
    <DerivedField>
     <NormDiscrete field="class" value="a"/>
    </DerivedField>
   </NeuralOutput>
  </NeuralOutputs>
 </NeuralNetwork>
 <Extension>
  <X-QRXCheckSection>
   <![CDATA[1122 ClassificationAgent TRVV4R0M00 0
1120 Import TRVV4R0M00 1
1211 1 0 2147483647 0
1101 ClassificationNetwork TRVV4R0M00 38
1210 1 15 BackPropNetwork
1211 1 11 2 0 0 0 2 0
1212 1 0 2 1
1216 1 4 0.9375
 0.9375 0.8205720001084933 0.1793896674363343
1218 1 2 0
 0
1220 1 1 2147483647 2
1221 1 0 2147483647 0
1222 1 0 2147483647 0
1223 1 0 2147483647 0
1224 1 1 2147483647 2
1225 1 1 2147483647 4
1226 1 0 2147483647 0
1227 1 0 2147483647 0
1228 1 0 2147483647 0
1229 1 1 2147483647 4
1230 1 0 3 0
1231 1 0 100 1
1233 1 0 1 0.5
1234 1 0 1 0
1235 1 0 1 0.2
1236 1 -100 100 0.1794088346876836
1237 1 -100 100 0.0521223813108808
1239 1 -100 100 0.2143673289858999
1241 1 0 1 0
1242 1 0 100 0
1243 1 0 100 0
1244 1 0 100 0
1252 1 0 1 0
1253 1 0 2 0
1254 1 0 1 0
1255 1 0 1 0.7009788884842704
1245 1 0 
1246 1 0 
1247 1 0 
1248 1 4 22.55351783165711
 -22.35767278858585 -22.55298072238578 22.35615739469451
1249 1 4 0
 0 1.336622917654531 -1.335966148841524
1250 1 2 0
 0
1251 1 2 0
 0
]]></X-QRXCheckSection>
 </Extension>
</PMML>'));
CREATE TABLE grid (id INTEGER, rec VARCHAR(200));
INSERT INTO grid VALUES (1, '<row><column name="x">0.0625</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (2, '<row><column name="x">0.0625</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (3, '<row><column name="x">0.0625</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (4, '<row><column name="x">0.0625</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (5, '<row><column name="x">0.0625</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (6, '<row><column name="x">0.0625</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (7, '<row><column name="x">0.0625</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (8, '<row><column name="x">0.0625</column><column name="y">0.9375</column></row>');
INSERT INTO grid VALUES (9, '<row><column name="x">0.1875</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (10, '<row><column name="x">0.1875</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (11, '<row><column name="x">0.1875</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (12, '<row><column name="x">0.1875</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (13, '<row><column name="x">0.1875</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (14, '<row><column name="x">0.1875</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (15, '<row><column name="x">0.1875</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (16, '<row><column name="x">0.1875</column><column name="y">0.9375</column></row>');
INSERT INTO grid VALUES (17, '<row><column name="x">0.3125</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (18, '<row><column name="x">0.3125</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (19, '<row><column name="x">0.3125</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (20, '<row><column name="x">0.3125</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (21, '<row><column name="x">0.3125</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (22, '<row><column name="x">0.3125</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (23, '<row><column name="x">0.3125</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (24, '<row><column name="x">0.3125</column><column name="y">0.9375</column></row>');
INSERT INTO grid VALUES (25, '<row><column name="x">0.4375</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (26, '<row><column name="x">0.4375</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (27, '<row><column name="x">0.4375</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (28, '<row><column name="x">0.4375</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (29, '<row><column name="x">0.4375</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (30, '<row><column name="x">0.4375</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (31, '<row><column name="x">0.4375</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (32, '<row><column name="x">0.4375</column><column name="y">0.9375</column></row>');
INSERT INTO grid VALUES (33, '<row><column name="x">0.5625</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (34, '<row><column name="x">0.5625</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (35, '<row><column name="x">0.5625</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (36, '<row><column name="x">0.5625</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (37, '<row><column name="x">0.5625</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (38, '<row><column name="x">0.5625</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (39, '<row><column name="x">0.5625</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (40, '<row><column name="x">0.5625</column><column name="y">0.9375</column></row>');
INSERT INTO grid VALUES (41, '<row><column name="x">0.6875</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (42, '<row><column name="x">0.6875</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (43, '<row><column name="x">0.6875</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (44, '<row><column name="x">0.6875</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (45, '<row><column name="x">0.6875</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (46, '<row><column name="x">0.6875</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (47, '<row><column name="x">0.6875</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (48, '<row><column name="x">0.6875</column><column name="y">0.9375</column></row>');
INSERT INTO grid VALUES (49, '<row><column name="x">0.8125</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (50, '<row><column name="x">0.8125</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (51, '<row><column name="x">0.8125</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (52, '<row><column name="x">0.8125</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (53, '<row><column name="x">0.8125</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (54, '<row><column name="x">0.8125</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (55, '<row><column name="x">0.8125</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (56, '<row><column name="x">0.8125</column><column name="y">0.9375</column></row>');
INSERT INTO grid VALUES (57, '<row><column name="x">0.9375</column><column name="y">0.0625</column></row>');
INSERT INTO grid VALUES (58, '<row><column name="x">0.9375</column><column name="y">0.1875</column></row>');
INSERT INTO grid VALUES (59, '<row><column name="x">0.9375</column><column name="y">0.3125</column></row>');
INSERT INTO grid VALUES (60, '<row><column name="x">0.9375</column><column name="y">0.4375</column></row>');
INSERT INTO grid VALUES (61, '<row><column name="x">0.9375</column><column name="y">0.5625</column></row>');
INSERT INTO grid VALUES (62, '<row><column name="x">0.9375</column><column name="y">0.6875</column></row>');
INSERT INTO grid VALUES (63, '<row><column name="x">0.9375</column><column name="y">0.8125</column></row>');
INSERT INTO grid VALUES (64, '<row><column name="x">0.9375</column><column name="y">0.9375</column></row>');
SELECT g.id, DM_getPredClass(DM_applyClasModel(m.model, g.rec)) FROM grid g, trained m WHERE m.name = 'diagonal' ORDER BY g.id;
