-- The catalog views that the database tools (qrxenabledb, qrxDisableDB,
-- qrxCheckDB) read, over PostgreSQL's own catalog. Run once per database,
-- before the first enable:  psql -d DB -f qrxsysviews.sql
--
-- Names are given upper-case, as the tools' catalog keeps them; the tools
-- create their objects with unquoted names, which PostgreSQL folds.
-- A domain is a distinct type (a bytea domain's size is the bound of its
-- size check), a composite type a structured type.
--
-- PostgreSQL has no DROP SPECIFIC: the set-up scripts replace the
-- functions themselves (CREATE OR REPLACE) and drop them by signature, so
-- the views report the functions with origin 'S', which the tools' drop
-- steps leave alone; the check's listing takes those of LANGUAGE 'C'. How
-- they were registered is their comment (the scripts write the
-- registration mode there).
CREATE SCHEMA IF NOT EXISTS SYSVIEWS;

CREATE OR REPLACE VIEW SYSVIEWS.DATATYPES AS
SELECT upper(n.nspname)::varchar(128) AS TYPESCHEMA, upper(t.typname)::varchar(128) AS TYPENAME,
       CASE t.typtype WHEN 'c' THEN 'R' ELSE 'T' END::char(1) AS METATYPE,
       CASE WHEN t.typtype = 'd' THEN upper(format_type(t.typbasetype, NULL)) END::varchar(128) AS SOURCENAME,
       (CASE WHEN t.typtype = 'd' AND t.typtypmod > 4 THEN t.typtypmod - 4
             WHEN t.typtype = 'd' THEN coalesce((SELECT substring(pg_get_constraintdef(c.oid) FROM '<= *([0-9]+)')::integer
                                                 FROM pg_constraint c WHERE c.contypid = t.oid
                                                 ORDER BY c.oid LIMIT 1), 0)
             ELSE 0 END)::integer AS LENGTH
FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
WHERE t.typtype = 'd'
   OR (t.typtype = 'c' AND EXISTS (SELECT 1 FROM pg_class r WHERE r.oid = t.typrelid AND r.relkind = 'c'));

CREATE OR REPLACE VIEW SYSVIEWS.ATTRIBUTES AS
SELECT upper(n.nspname)::varchar(128) AS TYPESCHEMA, upper(t.typname)::varchar(128) AS TYPENAME,
       upper(a.attname)::varchar(128) AS ATTR_NAME,
       upper(format_type(a.atttypid, NULL))::varchar(128) AS ATTR_TYPENAME,
       (CASE WHEN a.atttypmod > 4 THEN a.atttypmod - 4 ELSE 0 END)::integer AS LENGTH,
       a.attnum::integer AS ORDINAL
FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
JOIN pg_attribute a ON a.attrelid = t.typrelid
WHERE t.typtype = 'c' AND a.attnum > 0 AND NOT a.attisdropped;

CREATE OR REPLACE VIEW SYSVIEWS.FUNCTIONS AS
SELECT upper(n.nspname)::varchar(128) AS FUNCSCHEMA, upper(p.proname)::varchar(128) AS FUNCNAME,
       (upper(p.proname) || '_' || p.oid)::varchar(128) AS SPECIFICNAME,
       CASE WHEN obj_description(p.oid, 'pg_proc') LIKE 'NOT FENCED%' THEN 'N' ELSE 'Y' END::char(1) AS FENCED,
       'S'::char(1) AS ORIGIN, 'N'::char(1) AS METHOD, 'Y'::char(1) AS IMPLEMENTED,
       (coalesce(p.probin, '') || '!' || p.prosrc)::varchar(254) AS IMPLEMENTATION,
       NULL::varchar(128) AS SUBJECT_TYPENAME,
       upper(l.lanname)::varchar(8) AS LANGUAGE
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_language l ON l.oid = p.prolang
WHERE p.prokind = 'f';

CREATE OR REPLACE VIEW SYSVIEWS.FUNCPARMS AS
SELECT upper(n.nspname)::varchar(128) AS FUNCSCHEMA, upper(p.proname)::varchar(128) AS FUNCNAME,
       (upper(p.proname) || '_' || p.oid)::varchar(128) AS SPECIFICNAME, a.ordinal::smallint AS ORDINAL,
       upper(format_type(a.typ, NULL))::varchar(128) AS TYPENAME, 0::integer AS LENGTH,
       'N'::char(1) AS AS_LOCATOR
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
CROSS JOIN LATERAL (SELECT 0 AS ordinal, p.prorettype AS typ
                    UNION ALL
                    SELECT x.o::integer, x.t FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY AS x(t, o)) a
WHERE p.prokind = 'f';

CREATE OR REPLACE VIEW SYSVIEWS.PROCEDURES AS
SELECT upper(n.nspname)::varchar(128) AS PROCSCHEMA, upper(p.proname)::varchar(128) AS PROCNAME,
       (upper(p.proname) || '_' || p.oid)::varchar(128) AS SPECIFICNAME,
       CASE WHEN obj_description(p.oid, 'pg_proc') LIKE 'NOT FENCED%' THEN 'N' ELSE 'Y' END::char(1) AS FENCED,
       (coalesce(p.probin, '') || '!' || p.prosrc)::varchar(254) AS IMPLEMENTATION
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE p.prokind = 'p';

CREATE OR REPLACE VIEW SYSVIEWS.PROCPARMS AS
SELECT upper(n.nspname)::varchar(128) AS PROCSCHEMA, upper(p.proname)::varchar(128) AS PROCNAME,
       (upper(p.proname) || '_' || p.oid)::varchar(128) AS SPECIFICNAME, x.o::smallint AS ORDINAL,
       upper(format_type(x.t, NULL))::varchar(128) AS TYPENAME, 0::integer AS LENGTH
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
CROSS JOIN LATERAL unnest(p.proargtypes::oid[]) WITH ORDINALITY AS x(t, o)
WHERE p.prokind = 'p';

-- The routines that other objects depend on, by the kind of the dependent.
CREATE OR REPLACE FUNCTION SYSVIEWS.QRX_ROUTINE_DEPENDENTS(kind regclass, relkind "char")
RETURNS TABLE (BSCHEMA varchar(128), BNAME varchar(128)) LANGUAGE sql STABLE AS $$
  SELECT DISTINCT upper(n.nspname)::varchar(128), (upper(p.proname) || '_' || p.oid)::varchar(128)
  FROM pg_depend d JOIN pg_proc p ON d.refclassid = 'pg_proc'::regclass AND d.refobjid = p.oid
  JOIN pg_namespace n ON n.oid = p.pronamespace
  WHERE d.classid = kind
    AND (relkind IS NULL OR EXISTS (SELECT 1 FROM pg_class c WHERE c.oid = d.objid AND c.relkind = relkind))
$$;
CREATE OR REPLACE VIEW SYSVIEWS.VIEWDEP AS
SELECT * FROM SYSVIEWS.QRX_ROUTINE_DEPENDENTS('pg_rewrite'::regclass, NULL);
CREATE OR REPLACE VIEW SYSVIEWS.TRIGDEP AS
SELECT * FROM SYSVIEWS.QRX_ROUTINE_DEPENDENTS('pg_trigger'::regclass, NULL);
CREATE OR REPLACE VIEW SYSVIEWS.INDEXDEP AS
SELECT * FROM SYSVIEWS.QRX_ROUTINE_DEPENDENTS('pg_class'::regclass, 'i');
CREATE OR REPLACE VIEW SYSVIEWS.FUNCDEP AS
SELECT * FROM SYSVIEWS.QRX_ROUTINE_DEPENDENTS('pg_proc'::regclass, NULL);
CREATE OR REPLACE VIEW SYSVIEWS.CONSTDEP AS
SELECT * FROM SYSVIEWS.QRX_ROUTINE_DEPENDENTS('pg_constraint'::regclass, NULL);

CREATE OR REPLACE VIEW SYSVIEWS.COLUMNS AS
SELECT upper(n.nspname)::varchar(128) AS TABSCHEMA, upper(c.relname)::varchar(128) AS TABNAME,
       upper(a.attname)::varchar(128) AS COLNAME, a.attnum::integer AS COLNO,
       upper(tn.nspname)::varchar(128) AS TYPESCHEMA, upper(ty.typname)::varchar(128) AS TYPENAME,
       (CASE WHEN a.atttypmod > 4 THEN a.atttypmod - 4 ELSE 0 END)::integer AS LENGTH
FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_type ty ON ty.oid = a.atttypid
JOIN pg_namespace tn ON tn.oid = ty.typnamespace
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'p');

CREATE OR REPLACE VIEW SYSVIEWS.INDEXES AS
SELECT upper(n.nspname)::varchar(128) AS TABSCHEMA, upper(t.relname)::varchar(128) AS TABNAME,
       upper(ic.relname)::varchar(128) AS INDNAME,
       CASE WHEN i.indisprimary THEN 'P' WHEN i.indisunique THEN 'U' ELSE 'D' END::char(1) AS UNIQUERULE,
       (SELECT string_agg('+' || upper(a.attname), '' ORDER BY k.o)
        FROM unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, o)
        JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum)::varchar(640) AS COLNAMES
FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid
JOIN pg_namespace n ON n.oid = t.relnamespace;
