-- One statement scores 4,000 distinct models (plain PMML, y = k + 2x), with
-- and without the cache: every value is right, and the backend's resident
-- memory after the 4,000th model is about that after the 500th (each model
-- kept would cost some 10 kB, 35 MB for the 3,500).
CREATE FUNCTION rss_kb() RETURNS bigint VOLATILE LANGUAGE sql AS
  $$ SELECT (regexp_match(pg_read_file('/proc/self/status'), 'VmRSS:\s*(\d+)'))[1]::bigint $$;
CREATE TABLE ks AS SELECT k FROM generate_series(1, 4000) AS k;
CREATE FUNCTION model_text(k integer) RETURNS bytea IMMUTABLE LANGUAGE sql AS $$
  SELECT convert_to('<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/>' ||
    '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
    '<DataField name="y" optype="continuous"/></DataDictionary>' ||
    '<RegressionModel modelName="m" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
    '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
    '<RegressionTable intercept="' || k || '"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
    '</RegressionTable></RegressionModel></PMML>', 'UTF8') $$;
SET max_parallel_workers_per_gather = 0;
SELECT count(*), sum(CASE WHEN v = k + 6 THEN 0 ELSE 1 END),
       max(r) FILTER (WHERE k = 4000) - max(r) FILTER (WHERE k = 500) < 10 * 1024
FROM (SELECT k, DM_getPredValue(DM_applyRegModelU(model_text(k), '<row><column name="x">3</column></row>')) AS v,
             CASE WHEN k IN (500, 4000) THEN rss_kb() END AS r
      FROM ks ORDER BY k OFFSET 0) AS t;
SELECT count(*), sum(CASE WHEN v = k + 6 THEN 0 ELSE 1 END),
       max(r) FILTER (WHERE k = 4000) - max(r) FILTER (WHERE k = 500) < 10 * 1024
FROM (SELECT k, DM_getPredValue(DM_applyRegModel(model_text(k), '<row><column name="x">3</column></row>')) AS v,
             CASE WHEN k IN (500, 4000) THEN rss_kb() END AS r
      FROM ks ORDER BY k OFFSET 0) AS t;
