-- A warning keeps the result and becomes a notice. A query that fails still
-- gets its final call, while it aborts. The script ends with that failure,
-- which psql reports.
SELECT qrx_probe('warn', 1);
DO $$
BEGIN
  PERFORM qrx_probe(CASE WHEN v = 2 THEN 'fail' ELSE 'x' END, v) FROM (VALUES (1), (2), (3)) AS t(v);
EXCEPTION WHEN SQLSTATE '38M01' THEN NULL;
END $$;
SELECT qrx_probe_log();
SELECT qrx_probe('fail', 0);
