-- An element of more attributes than any real document has is refused as a
-- text that cannot be parsed; the bound itself is read.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000),
  a(t) AS (SELECT group_concat(' a' || i || '="v"', '') FROM n)
SELECT length(DM_impClasModel('<PMML version="2.1"><Header' || t || '/><DataDictionary>' ||
  '<DataField name="a" optype="continuous"/><DataField name="c" optype="categorical"><Value value="x"/></DataField>' ||
  '</DataDictionary><TreeModel functionName="classification"><MiningSchema><MiningField name="a"/>' ||
  '<MiningField name="c" usageType="predicted"/></MiningSchema><Node score="x"><True/></Node></TreeModel></PMML>'))
  > 0 FROM a;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20001),
  a(t) AS (SELECT group_concat(' a' || i || '="v"', '') FROM n)
SELECT length(DM_impClasModel('<PMML version="2.1"><Header' || t || '/><DataDictionary>' ||
  '<DataField name="a" optype="continuous"/><DataField name="c" optype="categorical"><Value value="x"/></DataField>' ||
  '</DataDictionary><TreeModel functionName="classification"><MiningSchema><MiningField name="a"/>' ||
  '<MiningField name="c" usageType="predicted"/></MiningSchema><Node score="x"><True/></Node></TreeModel></PMML>'))
  > 0 FROM a;
