-- The call types the host gives an entry point (probes of qrxpg_probe.so):
-- one sequence per call site and query, a final call also when the query
-- stops early, table functions first/open/fetch.../close/final with an open
-- and a close for each scan. The last query fails on its second row.
SELECT qrx_probe('x', v) FROM (VALUES (1), (2), (3)) AS t(v);
SELECT qrx_probe_log();
SELECT qrx_probe('x', v), qrx_probe('y', v) FROM (VALUES (1), (2)) AS t(v);
SELECT qrx_probe_log();
SELECT qrx_probe('x', v) FROM generate_series(1, 3) AS v LIMIT 1;
SELECT qrx_probe_log();
SELECT * FROM qrx_probe_rows(2);
SELECT qrx_probe_log();
SELECT n, i, s FROM (VALUES (1), (2)) AS a(n), LATERAL qrx_probe_rows(n) ORDER BY n, i;
SELECT qrx_probe_log();
SELECT qrx_probe('authid', 0) = 1208000 + length(current_user);
SELECT qrx_probe_log();
SELECT qrx_probe(CASE WHEN v = 2 THEN 'fail' ELSE 'x' END, v) FROM (VALUES (1), (2), (3)) AS t(v);
