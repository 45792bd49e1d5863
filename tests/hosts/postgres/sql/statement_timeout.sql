-- A statement timeout ends a long import with the server's own message,
-- not the import's (the import of this text takes several times the
-- timeout; the text is made before it runs out).
SET statement_timeout = '150ms';
SELECT length(DM_impClasModel('<PMML version="2.1"><Header/><Extension>' || repeat('<a/>', 1000000) ||
  '</Extension><DataDictionary><DataField name="a" optype="continuous"/>' ||
  '<DataField name="c" optype="categorical"><Value value="x"/></DataField></DataDictionary>' ||
  '<TreeModel functionName="classification"><MiningSchema><MiningField name="a"/>' ||
  '<MiningField name="c" usageType="predicted"/></MiningSchema><Node score="x"><True/></Node></TreeModel></PMML>'));
