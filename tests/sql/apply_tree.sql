-- The sample tree model applied to a table of customers: predicted class,
-- confidence (in thousandths) and the node reached.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('risk', DM_impClasModel('<?xml version="1.0" encoding="UTF-8"?>
<PMML version="2.1">
  <Header copyright="Velmora sample" description="Credit risk from age and income"/>
  <DataDictionary numberOfFields="3">
    <DataField name="age" optype="continuous"/>
    <DataField name="income" optype="continuous"/>
    <DataField name="risk" optype="categorical">
      <Value value="high"/>
      <Value value="low"/>
    </DataField>
  </DataDictionary>
  <TreeModel modelName="risk_tree" functionName="classification" splitCharacteristic="binarySplit">
    <MiningSchema>
      <MiningField name="age"/>
      <MiningField name="income"/>
      <MiningField name="risk" usageType="predicted"/>
    </MiningSchema>
    <Node score="low" recordCount="100">
      <True/>
      <ScoreDistribution value="high" recordCount="45"/>
      <ScoreDistribution value="low" recordCount="55"/>
      <Node score="high" recordCount="40">
        <SimplePredicate field="age" operator="lessThan" value="30"/>
        <ScoreDistribution value="high" recordCount="30"/>
        <ScoreDistribution value="low" recordCount="10"/>
      </Node>
      <Node score="low" recordCount="60">
        <SimplePredicate field="age" operator="greaterOrEqual" value="30"/>
        <ScoreDistribution value="high" recordCount="15"/>
        <ScoreDistribution value="low" recordCount="45"/>
        <Node score="high" recordCount="20">
          <SimplePredicate field="income" operator="lessThan" value="20000"/>
          <ScoreDistribution value="high" recordCount="12"/>
          <ScoreDistribution value="low" recordCount="8"/>
        </Node>
        <Node score="low" recordCount="40">
          <SimplePredicate field="income" operator="greaterOrEqual" value="20000"/>
          <ScoreDistribution value="high" recordCount="3"/>
          <ScoreDistribution value="low" recordCount="37"/>
        </Node>
      </Node>
    </Node>
  </TreeModel>
</PMML>
'));
CREATE TABLE customers (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION);
INSERT INTO customers VALUES (1, 25, 15000);
INSERT INTO customers VALUES (2, 45, 18000);
INSERT INTO customers VALUES (3, 52, 60000);
INSERT INTO customers VALUES (4, 30, 20000);
SELECT c.id, DM_getPredClass(DM_applyClasModel(m.model, c.rec)),
       CAST(ROUND(DM_getConfidence(DM_applyClasModel(m.model, c.rec)) * 1000) AS INTEGER)
FROM (SELECT id, '<row><column name="age">' || CAST(age AS VARCHAR(30)) || '</column>' || '<column name="income">' || CAST(income AS VARCHAR(30)) || '</column></row>' AS rec FROM customers) c, models m
WHERE m.name = 'risk' ORDER BY c.id;
