-- An element of more attributes than any real document has is refused as a
-- text that cannot be parsed; the bound itself is read.
CREATE TEMP TABLE rest AS SELECT '/><DataDictionary><DataField name="a" optype="continuous"/>' ||
  '<DataField name="c" optype="categorical"><Value value="x"/></DataField></DataDictionary>' ||
  '<TreeModel functionName="classification"><MiningSchema><MiningField name="a"/>' ||
  '<MiningField name="c" usageType="predicted"/></MiningSchema><Node score="x"><True/></Node></TreeModel></PMML>' AS t;
SELECT length(DM_impClasModel('<PMML version="2.1"><Header' ||
  (SELECT string_agg(' a' || i || '="v"', '') FROM generate_series(1, 20000) i) || t)) > 0 FROM rest;
SELECT length(DM_impClasModel('<PMML version="2.1"><Header' ||
  (SELECT string_agg(' a' || i || '="v"', '') FROM generate_series(1, 20001) i) || t)) > 0 FROM rest;
