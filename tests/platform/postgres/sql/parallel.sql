-- 100,000 rows scored by a parallel plan, the workers doing all the rows,
-- give the results of the serial plan. A digest sums exact hashes of every
-- row's values, so it does not depend on the order the workers return.
CREATE TABLE scored AS
  SELECT i, '<ClassId>c' || (i % 13) || '</ClassId><Confidence>' || (i % 100) / 100.0 ||
            '</Confidence><ClusID1>' || (i % 7) || '</ClusID1>' AS r
  FROM generate_series(1, 100000) AS i;
ANALYZE scored;

CREATE FUNCTION digest(q text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE d text;
BEGIN
  EXECUTE 'SELECT count(*) || '':'' || sum(hashtext(v)::bigint) FROM (' || q || ') AS s(v)' INTO d;
  RETURN d;
END $$;
CREATE FUNCTION workers(q text) RETURNS integer LANGUAGE plpgsql AS $$
DECLARE plan jsonb;
BEGIN
  EXECUTE 'EXPLAIN (ANALYZE, FORMAT JSON) SELECT count(*), sum(hashtext(v)::bigint) FROM (' || q ||
          ') AS s(v)' INTO plan;
  RETURN coalesce(jsonb_path_query_first(plan, 'strict $.**."Workers Launched"')::integer, 0);
END $$;
CREATE TABLE query(q) AS VALUES
  ('SELECT i || '':'' || DM_getPredClass(r) || '':'' || DM_getConfidence(r) || '':'' ||
           DM_getClusterID(r) FROM scored');

SET max_parallel_workers_per_gather = 0;
CREATE TABLE serial AS SELECT digest(q) AS d FROM query;

SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET parallel_leader_participation = off;
SELECT workers(q) >= 2 FROM query;
SELECT d, digest(q) = d FROM serial, query;
