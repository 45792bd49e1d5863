-- An element of more attributes than any real document has is refused as a
-- text that cannot be parsed; the bound itself is read.
CREATE TABLE rest(t VARCHAR(1000));
INSERT INTO rest VALUES ('/><DataDictionary><DataField name="a" optype="continuous"/>' ||
  '<DataField name="c" optype="categorical"><Value value="x"/></DataField></DataDictionary>' ||
  '<TreeModel functionName="classification"><MiningSchema><MiningField name="a"/>' ||
  '<MiningField name="c" usageType="predicted"/></MiningSchema><Node score="x"><True/></Node></TreeModel></PMML>');
CREATE TABLE n(i INTEGER);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 20001) INSERT INTO n SELECT i FROM s;
SELECT length(DM_impClasModel('<PMML version="2.1"><Header' ||
  (SELECT group_concat(' a' || i || '="v"', '') FROM n WHERE i <= 20000) || t)) > 0 FROM rest;
SELECT length(DM_impClasModel('<PMML version="2.1"><Header' ||
  (SELECT group_concat(' a' || i || '="v"', '') FROM n) || t)) > 0 FROM rest;
