-- A function that names an entry point with other argument types is refused
-- before the entry point could see areas of the wrong size.
DO $$
BEGIN
  EXECUTE format('CREATE FUNCTION wrong(integer) RETURNS text AS %L, %L LANGUAGE C',
                 (SELECT probin FROM pg_proc WHERE proname = 'dm_getpredclass'),
                 'qrxpg_udf_getPredClass');
END $$;
SELECT wrong(1);
