-- The natural join form, FROM customers c, models m WHERE m.name = ...,
-- scores in the workers of a parallel plan (a parallel nested loop over the
-- materialised model row), also in the first query of a session, and gives
-- the rows of the serial plan. A join that a hash join serves better keeps
-- its plan. predVal = 1 + 2x, so the 4,000 customers x = 1..4000 sum to
-- 4000 + 4000 * 4001 = 16008000.
CREATE TABLE customers AS SELECT i AS id, i AS x FROM generate_series(1, 4000) AS i;
ALTER TABLE customers SET (parallel_workers = 4);
ANALYZE customers;
CREATE TABLE models (name text, model bytea);
INSERT INTO models SELECT 'lin', DM_impRegModel(
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>');
INSERT INTO models SELECT 'other', model FROM models;
ANALYZE models;
CREATE TABLE regions AS SELECT i AS id, 'r' || (i % 10) AS region FROM generate_series(1, 4000) AS i;
ANALYZE regions;

-- Where a query's plan calls the apply function: in the workers (below the
-- Gather), above the Gather, or in a serial plan.
CREATE FUNCTION scored_where(q text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE line text; shown text := '';
BEGIN
  FOR line IN EXECUTE 'EXPLAIN (VERBOSE, COSTS OFF) ' || q LOOP
    shown := shown || line || E'\n';
  END LOOP;
  IF position('Gather' IN shown) = 0 THEN RETURN 'serial plan'; END IF;
  -- Above the Gather the function shows only in the nodes before it.
  IF position('dm_applyregmodel' IN substr(shown, position('Gather' IN shown))) > 0 THEN
    RETURN 'in the workers';
  END IF;
  RETURN 'above the Gather';
END $$;
CREATE FUNCTION plan_of(q text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE line text; shown text := '';
BEGIN
  FOR line IN EXECUTE 'EXPLAIN (COSTS OFF) ' || q LOOP
    shown := shown || line || E'\n';
  END LOOP;
  RETURN shown;
END $$;
CREATE FUNCTION digest(q text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE d text;
BEGIN
  EXECUTE 'SELECT count(*) || '':'' || sum(hashtext(v)::bigint) FROM (' || q || ') AS s(v)' INTO d;
  RETURN d;
END $$;
CREATE TABLE query(n, q) AS VALUES
  (1, 'SELECT c.id || '':'' || DM_getPredValue(DM_applyRegModel(m.model, ' ||
      '''<row><column name="x">'' || c.x || ''</column></row>'')) ' ||
      'FROM customers c, models m WHERE m.name = ''lin'''),
  (2, 'SELECT sum(DM_getPredValue(DM_applyRegModel(m.model, ' ||
      '''<row><column name="x">'' || c.x || ''</column></row>'')))::text ' ||
      'FROM customers c, models m WHERE m.name = ''lin''');
CREATE TABLE serial AS SELECT 0 AS n, ''::text AS d WITH NO DATA;

-- A new session: nothing of the module is loaded before the first plan.
\c
SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET parallel_leader_participation = off;
SELECT n, scored_where(q) FROM query ORDER BY n;
SELECT DM_getPredValue(DM_applyRegModel(m.model, '<row><column name="x">' || c.x || '</column></row>')) FROM customers c, models m WHERE m.name = 'lin' AND c.id = 4000;
SELECT sum(DM_getPredValue(DM_applyRegModel(m.model, '<row><column name="x">' || c.x || '</column></row>'))) FROM customers c, models m WHERE m.name = 'lin';

-- The same rows from the serial plan.
SET max_parallel_workers_per_gather = 0;
SELECT n, scored_where(q) FROM query ORDER BY n;
INSERT INTO serial SELECT n, digest(q) FROM query;
SET max_parallel_workers_per_gather = 4;
SELECT n, digest(q) = d FROM serial JOIN query USING (n) ORDER BY n;

-- A hash-joinable clause over a larger inner: the plan is the one PostgreSQL
-- makes without the materialised parallel loop (which it does not try when
-- materialising is off, and no plan here materialises).
CREATE TABLE hashed AS SELECT plan_of('SELECT c.id, r.region FROM customers c JOIN regions r ON r.id = c.id') AS p;
SET enable_material = off;
SELECT plan_of('SELECT c.id, r.region FROM customers c JOIN regions r ON r.id = c.id') = p FROM hashed;
SELECT p FROM hashed;

-- The models read in parallel themselves: their cheapest path is then a
-- Gather, which a worker cannot run, and the parallel nested loop takes the
-- cheapest path of the inner that a worker can run instead.
SET enable_material = on;
ALTER TABLE models SET (parallel_workers = 4);
ANALYZE models;
SELECT position('Gather' IN plan_of('SELECT model FROM models WHERE name = ''lin''')) > 0;
SELECT n, scored_where(q) FROM query ORDER BY n;
SELECT sum(DM_getPredValue(DM_applyRegModel(m.model, '<row><column name="x">' || c.x || '</column></row>'))) FROM customers c, models m WHERE m.name = 'lin';
