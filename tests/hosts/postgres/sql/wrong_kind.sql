-- A regression model offered to the classification and clustering functions
-- is refused with their message, whether the statement opens it or the
-- backend's cache (by key or by alias) already holds it from a regression call.
CREATE TABLE model AS SELECT DM_impRegModel(
  '<?xml version="1.0" encoding="UTF-8"?><PMML version="2.1"><Header copyright="test"/>' ||
  '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>' ||
  '<DataField name="y" optype="continuous"/></DataDictionary>' ||
  '<RegressionModel modelName="lin" functionName="regression" modelType="linearRegression" targetFieldName="y">' ||
  '<MiningSchema><MiningField name="x"/><MiningField name="y" usageType="predicted"/></MiningSchema>' ||
  '<RegressionTable intercept="1"><NumericPredictor name="x" exponent="1" coefficient="2"/>' ||
  '</RegressionTable></RegressionModel></PMML>') AS m;
-- The SQLSTATE and the message number of each call, or its class.
CREATE FUNCTION outcomes(stage text) RETURNS SETOF text LANGUAGE plpgsql AS $$
DECLARE
  call text;
  got text;
BEGIN
  FOREACH call IN ARRAY ARRAY['DM_applyClasModel(m, r)', 'DM_applyClusModel(m, r)',
                              'DM_applyClasModelU(m, r)', 'DM_applyClasModelAlias(''lin'', r)',
                              'DM_applyClusModelAlias(''lin'', r)'] LOOP
    BEGIN
      EXECUTE 'SELECT coalesce(DM_getPredClass(' || call || '), ''NULL'') FROM model, ' ||
              '(VALUES (''<row><column name="x">3</column></row>'')) AS t(r)' INTO got;
    EXCEPTION WHEN OTHERS THEN
      got := SQLSTATE || ' ' || substr(SQLERRM, 1, 6);
    END;
    RETURN NEXT stage || ' ' || call || ': ' || got;
  END LOOP;
END $$;
SELECT outcomes('not cached');
SELECT DM_getPredValue(DM_applyRegModel(m, '<row><column name="x">3</column></row>')) FROM model;
SELECT outcomes('cached');
SELECT DM_openRegModel(m, 'lin', 1) > 0 FROM model;
SELECT outcomes('aliased');
-- The refusals released what they reserved: the regression road still scores.
SELECT DM_getPredValue(DM_applyRegModelAlias('lin', '<row><column name="x">3</column></row>')),
       DM_getPredValue(DM_applyRegModel(m, '<row><column name="x">3</column></row>')) FROM model;
