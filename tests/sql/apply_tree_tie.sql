-- Leaves whose highest class counts tie. Another producer writes its
-- tie-break into the node's score: a tied class named there is predicted,
-- with the same confidence (the tied count over the node's records); a
-- score outside the tie, and a leaf without a tie, leave the class of the
-- counts. A tree of this system keeps the first of the tied classes whatever
-- its score says. Confidences in thousandths.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('other', DM_impClasModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1">
  <Header copyright="Another producer"/>
  <DataDictionary numberOfFields="2">
    <DataField name="k" optype="continuous" dataType="double"/>
    <DataField name="label" optype="categorical" dataType="string"><Value value="a"/><Value value="b"/><Value value="c"/></DataField>
  </DataDictionary>
  <TreeModel modelName="other" functionName="classification">
    <MiningSchema>
      <MiningField name="k"/>
      <MiningField name="label" usageType="predicted"/>
    </MiningSchema>
    <Node score="a" recordCount="23">
      <True/>
      <ScoreDistribution value="a" recordCount="8"/>
      <ScoreDistribution value="b" recordCount="9"/>
      <ScoreDistribution value="c" recordCount="6"/>
      <Node score="b" recordCount="2">
        <SimplePredicate field="k" operator="lessOrEqual" value="1"/>
        <ScoreDistribution value="a" recordCount="1"/>
        <ScoreDistribution value="b" recordCount="1"/>
        <ScoreDistribution value="c" recordCount="0"/>
      </Node>
      <Node score="c" recordCount="6">
        <SimplePredicate field="k" operator="lessOrEqual" value="2"/>
        <ScoreDistribution value="a" recordCount="2"/>
        <ScoreDistribution value="b" recordCount="2"/>
        <ScoreDistribution value="c" recordCount="2"/>
      </Node>
      <Node score="a" recordCount="5">
        <SimplePredicate field="k" operator="lessOrEqual" value="3"/>
        <ScoreDistribution value="a" recordCount="1"/>
        <ScoreDistribution value="b" recordCount="2"/>
        <ScoreDistribution value="c" recordCount="2"/>
      </Node>
      <Node score="a" recordCount="4">
        <SimplePredicate field="k" operator="lessOrEqual" value="4"/>
        <ScoreDistribution value="a" recordCount="1"/>
        <ScoreDistribution value="b" recordCount="3"/>
        <ScoreDistribution value="c" recordCount="0"/>
      </Node>
      <Node score="b" recordCount="6">
        <SimplePredicate field="k" operator="greaterThan" value="4"/>
        <ScoreDistribution value="a" recordCount="3"/>
        <ScoreDistribution value="b" recordCount="3"/>
        <ScoreDistribution value="c" recordCount="0"/>
      </Node>
    </Node>
  </TreeModel>
</PMML>
'));
INSERT INTO models VALUES ('own', DM_impClasModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1">
  <Header copyright="Copyright (c) Velmora"/>
  <DataDictionary numberOfFields="2">
    <DataField name="k" optype="continuous" dataType="double"/>
    <DataField name="label" optype="categorical" dataType="string"><Value value="a"/><Value value="b"/><Value value="c"/></DataField>
  </DataDictionary>
  <TreeModel modelName="own" functionName="classification" splitCharacteristic="binarySplit">
    <MiningSchema>
      <MiningField name="k"/>
      <MiningField name="label" usageType="predicted"/>
    </MiningSchema>
    <Node score="a" recordCount="8">
      <True/>
      <ScoreDistribution value="a" recordCount="4"/>
      <ScoreDistribution value="b" recordCount="4"/>
      <ScoreDistribution value="c" recordCount="0"/>
      <Node score="b" recordCount="2">
        <SimplePredicate field="k" operator="lessThan" value="1.5"/>
        <ScoreDistribution value="a" recordCount="1"/>
        <ScoreDistribution value="b" recordCount="1"/>
        <ScoreDistribution value="c" recordCount="0"/>
      </Node>
      <Node score="b" recordCount="6">
        <SimplePredicate field="k" operator="greaterOrEqual" value="1.5"/>
        <ScoreDistribution value="a" recordCount="3"/>
        <ScoreDistribution value="b" recordCount="3"/>
        <ScoreDistribution value="c" recordCount="0"/>
      </Node>
    </Node>
  </TreeModel>
</PMML>
'));
CREATE TABLE ks (k INTEGER);
INSERT INTO ks VALUES (1);
INSERT INTO ks VALUES (2);
INSERT INTO ks VALUES (3);
INSERT INTO ks VALUES (4);
INSERT INTO ks VALUES (5);
SELECT s.name, s.k, DM_getPredClass(s.r), CAST(ROUND(DM_getConfidence(s.r) * 1000) AS INTEGER)
FROM (SELECT m.name, t.k, DM_applyClasModel(m.model, '<row><column name="k">' || CAST(t.k AS VARCHAR(10)) || '</column></row>', '<ClassId/>') AS r
      FROM ks t, models m) s ORDER BY s.name, s.k;
SELECT s.k, DM_getPredClass(s.r), CAST(ROUND(DM_getConfidence(s.r) * 1000) AS INTEGER)
FROM (SELECT t.k, DM_applyClasModel(m.model, '<row><column name="k">' || CAST(t.k AS VARCHAR(10)) || '</column></row>') AS r
      FROM ks t, models m WHERE m.name = 'other') s ORDER BY s.k;
