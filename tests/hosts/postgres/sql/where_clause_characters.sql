-- Every control character in a where clause: tab, line feed and carriage
-- return come back from the document as they were set; the others, and
-- U+FFFE and U+FFFF, are refused with 5004 and the statement stores nothing.
CREATE FUNCTION where_outcome(c int) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  got text;
BEGIN
  SELECT CASE WHEN DM_getWhereClause(DM_setWhereClause(DM_defMiningData('', 't'), 'x' || chr(c) || 'y'))
                   = 'x' || chr(c) || 'y' THEN 'same' ELSE 'differs' END INTO got;
  RETURN c || ' ' || got;
EXCEPTION WHEN OTHERS THEN
  RETURN c || ' ' || SQLSTATE || ' ' || substr(SQLERRM, 1, 60);
END $$;
SELECT where_outcome(c) FROM generate_series(1, 31) AS c ORDER BY c;
SELECT where_outcome(65534);
SELECT where_outcome(65535);
