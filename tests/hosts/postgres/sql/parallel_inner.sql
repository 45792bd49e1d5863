-- The join form scores in the workers also when the models table itself
-- is scanned in parallel: the inner relation's cheapest path is then a
-- Gather, which a worker cannot run, and the parallel nested loop takes the
-- cheapest path of the inner that a worker can run instead.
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
ALTER TABLE models SET (parallel_workers = 4);
ANALYZE models;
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
CREATE TABLE query(n, q) AS VALUES
  (1, 'SELECT c.id || '':'' || DM_getPredValue(DM_applyRegModel(m.model, ' ||
      '''<row><column name="x">'' || c.x || ''</column></row>'')) ' ||
      'FROM customers c, models m WHERE m.name = ''lin'''),
  (2, 'SELECT sum(DM_getPredValue(DM_applyRegModel(m.model, ' ||
      '''<row><column name="x">'' || c.x || ''</column></row>'')))::text ' ||
      'FROM customers c, models m WHERE m.name = ''lin''');
SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET parallel_leader_participation = off;
-- The models alone are read through a Gather.
SELECT position('Gather' IN plan_of('SELECT model FROM models WHERE name = ''lin''')) > 0;
SELECT n, scored_where(q) FROM query ORDER BY n;
SELECT sum(DM_getPredValue(DM_applyRegModel(m.model, '<row><column name="x">' || c.x || '</column></row>'))) FROM customers c, models m WHERE m.name = 'lin';
