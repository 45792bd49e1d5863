-- 100,000 rows scored by a parallel plan, the workers doing all the rows,
-- give the results of the serial plan: result getters, and a regression
-- model applied with the model cache (each worker opens the model into its
-- own) and without it. A digest sums exact hashes of every
-- row's values, so it does not depend on the order the workers return.
CREATE TABLE scored AS
  SELECT i, '<ClassId>c' || (i % 13) || '</ClassId><Confidence>' || (i % 100) / 100.0 ||
            '</Confidence><ClusID1>' || (i % 7) || '</ClusID1>' AS r
  FROM generate_series(1, 100000) AS i;
ANALYZE scored;
CREATE TABLE model AS SELECT DM_impRegModel(
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>') AS m;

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
CREATE TABLE query(n, q) AS VALUES
  (1, 'SELECT i || '':'' || DM_getPredClass(r) || '':'' || DM_getConfidence(r) || '':'' ||
              DM_getClusterID(r) FROM scored'),
  (2, 'SELECT DM_applyRegModel(m, ''<row><column name="x">'' || i || ''</column></row>'') FROM scored, model'),
  (3, 'SELECT DM_applyRegModelU(m, ''<row><column name="x">'' || i || ''</column></row>'') FROM scored, model');

SET max_parallel_workers_per_gather = 0;
CREATE TABLE serial AS SELECT n, digest(q) AS d FROM query;

SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET parallel_leader_participation = off;
SELECT n, workers(q) >= 2 FROM query ORDER BY n;
SELECT n, d, digest(q) = d FROM serial JOIN query USING (n) ORDER BY n;
