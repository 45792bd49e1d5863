-- Texts with tabs, line feeds and entity texts come back from the documents
-- as they were set: the where clause and an alias. (Scripts hold no
-- carriage return: script readers take it for a line end. It and the
-- characters a document cannot hold, which fail their statement, are in
-- each host's own tests.)
SELECT '1 ' || CASE WHEN DM_getWhereClause(DM_setWhereClause(DM_defMiningData('', 't'), 'x	y')) = 'x	y' THEN 'same' ELSE 'differs' END;
SELECT '2 ' || CASE WHEN DM_getWhereClause(DM_setWhereClause(DM_defMiningData('', 't'), 'a
b')) = 'a
b' THEN 'same' ELSE 'differs' END;
SELECT '3 ' || CASE WHEN DM_getWhereClause(DM_setWhereClause(DM_defMiningData('', 't'), '	
')) = '	
' THEN 'same' ELSE 'differs' END;
SELECT '4 ' || CASE WHEN DM_getWhereClause(DM_setWhereClause(DM_defMiningData('', 't'), 'p &amp; q &lt; r &gt; s &apos; t &quot; u &#10; v &#x41; w &#13;')) = 'p &amp; q &lt; r &gt; s &apos; t &quot; u &#10; v &#x41; w &#13;' THEN 'same' ELSE 'differs' END;
SELECT '5 ' || CASE WHEN DM_getWhereClause(DM_setWhereClause(DM_defMiningData('', 't'), 'a & b < c > d " e '' f')) = 'a & b < c > d " e '' f' THEN 'same' ELSE 'differs' END;
SELECT 'alias 1 ' || CASE WHEN DM_getFldAlias(DM_setFldAlias(DM_setColumns(DM_defMiningData('', 't'), '<Column name="c"/>'), 'c', 'x	y'), 'c') = 'x	y' THEN 'same' ELSE 'differs' END;
SELECT 'alias 2 ' || CASE WHEN DM_getFldAlias(DM_setFldAlias(DM_setColumns(DM_defMiningData('', 't'), '<Column name="c"/>'), 'c', 'a
b'), 'c') = 'a
b' THEN 'same' ELSE 'differs' END;
SELECT 'alias 3 ' || CASE WHEN DM_getFldAlias(DM_setFldAlias(DM_setColumns(DM_defMiningData('', 't'), '<Column name="c"/>'), 'c', '	
'), 'c') = '	
' THEN 'same' ELSE 'differs' END;
SELECT 'alias 4 ' || CASE WHEN DM_getFldAlias(DM_setFldAlias(DM_setColumns(DM_defMiningData('', 't'), '<Column name="c"/>'), 'c', 'p &amp; q &lt; r &gt; s &apos; t &quot; u &#10; v &#x41; w &#13;'), 'c') = 'p &amp; q &lt; r &gt; s &apos; t &quot; u &#10; v &#x41; w &#13;' THEN 'same' ELSE 'differs' END;
SELECT 'alias 5 ' || CASE WHEN DM_getFldAlias(DM_setFldAlias(DM_setColumns(DM_defMiningData('', 't'), '<Column name="c"/>'), 'c', 'a & b < c > d " e '' f'), 'c') = 'a & b < c > d " e '' f' THEN 'same' ELSE 'differs' END;
SELECT DM_setWhereClause(DM_defMiningData('', 't'), 'x	y
z &amp; <');
