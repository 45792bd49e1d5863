-- A tree of another producer whose children leave gaps: a record that no
-- child's predicate takes stays at the node (node id, class, confidence in
-- thousandths); the node listing gives each node's condition, categories
-- between apostrophes; counts written as whole reals ("14.0") are read.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('weather', DM_impClasModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1">
  <Header copyright="Another producer"/>
  <DataDictionary numberOfFields="4">
    <DataField name="outlook" optype="categorical"><Value value="sunny"/><Value value="overcast"/><Value value="rain"/></DataField>
    <DataField name="humidity" optype="continuous"/>
    <DataField name="windy" optype="categorical"><Value value="true"/><Value value="false"/></DataField>
    <DataField name="decision" optype="categorical"><Value value="play"/><Value value="stay"/></DataField>
  </DataDictionary>
  <TreeModel modelName="weather" functionName="classification">
    <MiningSchema>
      <MiningField name="outlook"/>
      <MiningField name="humidity"/>
      <MiningField name="windy"/>
      <MiningField name="decision" usageType="predicted"/>
    </MiningSchema>
    <Node score="play" recordCount="14.0">
      <True/>
      <ScoreDistribution value="play" recordCount="9.0"/>
      <ScoreDistribution value="stay" recordCount="5"/>
      <Node score="stay" recordCount="5">
        <SimplePredicate field="outlook" operator="equal" value="sunny"/>
        <ScoreDistribution value="play" recordCount="2"/>
        <ScoreDistribution value="stay" recordCount="3"/>
        <Node score="play" recordCount="2">
          <SimplePredicate field="humidity" operator="lessOrEqual" value="70"/>
          <ScoreDistribution value="play" recordCount="2"/>
          <ScoreDistribution value="stay" recordCount="0"/>
        </Node>
        <Node score="stay" recordCount="3">
          <SimplePredicate field="humidity" operator="greaterThan" value="80"/>
          <ScoreDistribution value="play" recordCount="0"/>
          <ScoreDistribution value="stay" recordCount="3"/>
        </Node>
      </Node>
      <Node score="play" recordCount="4">
        <SimplePredicate field="outlook" operator="equal" value="overcast"/>
        <ScoreDistribution value="play" recordCount="4"/>
        <ScoreDistribution value="stay" recordCount="0"/>
      </Node>
      <Node score="play" recordCount="5">
        <SimplePredicate field="outlook" operator="equal" value="rain"/>
        <ScoreDistribution value="play" recordCount="3"/>
        <ScoreDistribution value="stay" recordCount="2"/>
        <Node score="play" recordCount="3">
          <SimplePredicate field="windy" operator="equal" value="false"/>
          <ScoreDistribution value="play" recordCount="3"/>
          <ScoreDistribution value="stay" recordCount="0"/>
        </Node>
        <Node score="stay" recordCount="2">
          <SimplePredicate field="humidity" operator="lessThan" value="70"/>
          <ScoreDistribution value="play" recordCount="0"/>
          <ScoreDistribution value="stay" recordCount="2"/>
        </Node>
      </Node>
    </Node>
  </TreeModel>
</PMML>
'));
CREATE TABLE days (id INTEGER, outlook VARCHAR(10), humidity DOUBLE PRECISION, windy VARCHAR(5));
INSERT INTO days VALUES (1, 'sunny', 65, 'false');
INSERT INTO days VALUES (2, 'sunny', 75, 'false');
INSERT INTO days VALUES (3, 'sunny', 90, 'true');
INSERT INTO days VALUES (4, 'overcast', 75, 'true');
INSERT INTO days VALUES (5, 'rain', 75, 'false');
INSERT INTO days VALUES (6, 'rain', 75, 'true');
SELECT s.id, DM_getTreeNodeID(s.r), DM_getPredClass(s.r), CAST(ROUND(DM_getConfidence(s.r) * 1000) AS INTEGER)
FROM (SELECT d.id, DM_applyClasModel(m.model, '<row><column name="outlook">' || d.outlook || '</column><column name="humidity">' || CAST(d.humidity AS VARCHAR(30)) || '</column><column name="windy">' || d.windy || '</column></row>', '<NodeId/><ClassId/>') AS r
      FROM days d, models m WHERE m.name = 'weather') s ORDER BY s.id;
SELECT n.nodeid, n.score, CAST(ROUND(n.confidence * 1000) AS INTEGER), n.recordcount, n.nodelevel, n.nodecondition
FROM models m, DM_getNodeInfo(m.model) n WHERE m.name = 'weather' ORDER BY n.nodeid;
