-- The catalog views that the script generator's table descriptor reads,
-- over PostgreSQL's own catalog, every value upper-case as the database of
-- the tools keeps its catalog: an unquoted name that PostgreSQL folds to
-- lower case is found under its upper-case form, and a quoted upper-case
-- name as it is. A domain is a distinct type with its base type as
-- source type.
CREATE SCHEMA IF NOT EXISTS SYSCORE;
CREATE SCHEMA IF NOT EXISTS SYSVIEWS;

-- Built-in types that PostgreSQL lacks: a 19-byte binary CHAR (CHAR(19) FOR
-- BIT DATA) and the character large object.
DO $$ BEGIN
  CREATE DOMAIN SYSCORE.CHARBIT19 AS bytea CHECK (octet_length(VALUE) = 19);
EXCEPTION WHEN duplicate_object THEN NULL; END $$;
DO $$ BEGIN
  CREATE DOMAIN SYSCORE.CLOB AS text;
EXCEPTION WHEN duplicate_object THEN NULL; END $$;

CREATE OR REPLACE FUNCTION SYSCORE.QRX_TYPENAME(t oid) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT CASE format_type(t, NULL)
    WHEN 'syscore.charbit19' THEN 'CHAR' WHEN 'syscore.clob' THEN 'CLOB'
    WHEN 'integer' THEN 'INTEGER' WHEN 'bigint' THEN 'BIGINT' WHEN 'smallint' THEN 'SMALLINT'
    WHEN 'double precision' THEN 'DOUBLE' WHEN 'real' THEN 'REAL' WHEN 'numeric' THEN 'DECIMAL'
    WHEN 'character' THEN 'CHAR' WHEN 'character varying' THEN 'VARCHAR' WHEN 'text' THEN 'LONGVAR'
    WHEN 'date' THEN 'DATE' WHEN 'time without time zone' THEN 'TIME'
    WHEN 'timestamp without time zone' THEN 'TIMESTMP' WHEN 'bytea' THEN 'BLOB'
    ELSE upper(format_type(t, NULL)) END
$$;

CREATE OR REPLACE FUNCTION SYSCORE.QRX_TYPELENGTH(t oid, m integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN t IN (1042, 1043) AND m > 4 THEN m - 4
    WHEN t = 1700 AND m > 4 THEN ((m - 4) >> 16) & 65535
    WHEN t = 25 THEN 32700
    WHEN format_type(t, NULL) = 'syscore.charbit19' THEN 19
    WHEN format_type(t, NULL) = 'syscore.clob' THEN 32768
    WHEN t = 1114 THEN 10 WHEN t = 1082 THEN 4 WHEN t = 1083 THEN 3
    ELSE (SELECT CASE WHEN typlen > 0 THEN typlen ELSE 0 END FROM pg_type WHERE oid = t) END
$$;

CREATE OR REPLACE VIEW SYSCORE.SYSCOLUMNS AS
SELECT upper(n.nspname)::varchar(128) AS TBCREATOR, upper(c.relname)::varchar(128) AS TBNAME,
       upper(a.attname)::varchar(128) AS NAME, a.attnum::integer AS COLNO,
       CASE WHEN ty.typtype = 'd' AND tn.nspname <> 'syscore' THEN 'DISTINCT' ELSE SYSCORE.QRX_TYPENAME(a.atttypid) END::varchar(128) AS COLTYPE,
       CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END::char(1) AS NULLS,
       SYSCORE.QRX_TYPELENGTH(a.atttypid, a.atttypmod) AS LENGTH,
       (CASE WHEN a.atttypid = 1700 AND a.atttypmod > 4 THEN (a.atttypmod - 4) & 65535 ELSE 0 END)::smallint AS SCALE,
       CASE WHEN ty.typtype = 'd' AND tn.nspname <> 'syscore' THEN upper(ty.typname) ELSE SYSCORE.QRX_TYPENAME(a.atttypid) END::varchar(128) AS TYPENAME,
       CASE WHEN ty.typtype = 'd' AND tn.nspname <> 'syscore' THEN upper(tn.nspname) ELSE 'SYSCORE' END::varchar(128) AS TYPESCHEMA
FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_type ty ON ty.oid = a.atttypid
JOIN pg_namespace tn ON tn.oid = ty.typnamespace
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'p');

CREATE OR REPLACE VIEW SYSCORE.SYSDATATYPES AS
SELECT upper(ty.typname)::varchar(128) AS NAME, upper(n.nspname)::varchar(128) AS SCHEMA,
       SYSCORE.QRX_TYPENAME(ty.typbasetype)::varchar(128) AS SOURCETYPE,
       SYSCORE.QRX_TYPELENGTH(ty.typbasetype, ty.typtypmod) AS LENGTH,
       (CASE WHEN ty.typbasetype = 1700 AND ty.typtypmod > 4 THEN (ty.typtypmod - 4) & 65535 ELSE 0 END)::smallint AS SCALE
FROM pg_type ty JOIN pg_namespace n ON n.oid = ty.typnamespace
WHERE ty.typtype = 'd' AND n.nspname <> 'syscore';

-- The catalog views spell the short type names out.
CREATE OR REPLACE FUNCTION SYSVIEWS.QRX_TYPENAME(name text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE name WHEN 'CHAR' THEN 'CHARACTER' WHEN 'LONGVAR' THEN 'LONG VARCHAR'
    WHEN 'TIMESTMP' THEN 'TIMESTAMP' ELSE name END
$$;

-- Partitioning keys that a test declares for its tables: PostgreSQL's own
-- partitioning is not the one the catalog views describe.
CREATE TABLE IF NOT EXISTS SYSVIEWS.QRX_PARTKEYS (TABSCHEMA varchar(128), TABNAME varchar(128),
                                                  COLNAME varchar(128), PARTKEYSEQ smallint);

-- Binary columns have code page 0.
CREATE OR REPLACE VIEW SYSVIEWS.COLUMNS AS
SELECT c.TBCREATOR AS TABSCHEMA, c.TBNAME AS TABNAME, c.NAME AS COLNAME, c.COLNO,
       (CASE WHEN c.TYPESCHEMA = 'SYSCORE' THEN SYSVIEWS.QRX_TYPENAME(c.TYPENAME) ELSE c.TYPENAME END)::varchar(128) AS TYPENAME,
       c.TYPESCHEMA, c.LENGTH, c.SCALE, c.NULLS,
       (CASE c.COLTYPE WHEN 'BLOB' THEN 0 ELSE 1208 END)::smallint AS CODEPAGE,
       COALESCE(k.PARTKEYSEQ, 0)::smallint AS PARTKEYSEQ
FROM SYSCORE.SYSCOLUMNS c LEFT JOIN SYSVIEWS.QRX_PARTKEYS k
  ON k.TABSCHEMA = c.TBCREATOR AND k.TABNAME = c.TBNAME AND k.COLNAME = c.NAME;

-- Built-in types (metatype S) and domains as distinct types (T) over their
-- base type.
CREATE OR REPLACE VIEW SYSVIEWS.DATATYPES AS
SELECT 'SYSCORE'::varchar(128) AS TYPESCHEMA, b.name::varchar(128) AS TYPENAME,
       'S'::char(1) AS METATYPE, NULL::varchar(128) AS SOURCENAME, 0 AS LENGTH, 0::smallint AS SCALE
FROM (VALUES ('BLOB'), ('CHARACTER'), ('CLOB'), ('DATE'), ('DECIMAL'), ('DOUBLE'), ('REAL'),
             ('INTEGER'), ('SMALLINT'), ('BIGINT'), ('LONG VARCHAR'), ('TIME'), ('TIMESTAMP'),
             ('VARCHAR')) AS b(name)
UNION ALL
SELECT SCHEMA, NAME, 'T', SYSVIEWS.QRX_TYPENAME(SOURCETYPE)::varchar(128), LENGTH, SCALE
FROM SYSCORE.SYSDATATYPES;

CREATE OR REPLACE VIEW SYSVIEWS.TABLES AS
SELECT upper(n.nspname)::varchar(128) AS TABSCHEMA, upper(c.relname)::varchar(128) AS TABNAME,
       CASE c.relkind WHEN 'v' THEN 'V' ELSE 'T' END::char(1) AS TYPE,
       upper(COALESCE(s.spcname, 'pg_default'))::varchar(128) AS TBSPACE
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
LEFT JOIN pg_tablespace s ON s.oid = c.reltablespace WHERE c.relkind IN ('r', 'v', 'p');

-- One node group of one node in use holds every table space.
CREATE OR REPLACE VIEW SYSVIEWS.TABLESPACES AS
SELECT upper(spcname)::varchar(128) AS TBSPACE, 'PGNODES'::varchar(128) AS NGNAME FROM pg_tablespace;

CREATE OR REPLACE VIEW SYSVIEWS.NODEGROUPDEF AS
SELECT 'PGNODES'::varchar(128) AS NGNAME, 0::smallint AS NODENUM, 'Y'::char(1) AS IN_USE;

-- Key columns as "+NAME" (ascending, and every included column) or "-NAME";
-- the unique-column count is the number of key columns of a unique index
-- or of one with included columns, else -1; free space from the fill factor.
CREATE OR REPLACE VIEW SYSVIEWS.INDEXES AS
SELECT upper(ic.relname)::varchar(128) AS INDNAME, upper(n.nspname)::varchar(128) AS INDSCHEMA,
       upper(tn.nspname)::varchar(128) AS TABSCHEMA, upper(t.relname)::varchar(128) AS TABNAME,
       x.indnatts::smallint AS COLCOUNT,
       (CASE WHEN x.indisprimary THEN 'P' WHEN x.indisunique THEN 'U' ELSE 'D' END)::char(1) AS UNIQUERULE,
       (SELECT string_agg(CASE WHEN k.ord <= x.indnkeyatts AND (x.indoption[k.ord - 1] & 1) = 1
                               THEN '-' ELSE '+' END || upper(a.attname), '' ORDER BY k.ord)
          FROM unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord)
          JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum)::varchar(640) AS COLNAMES,
       (CASE WHEN x.indisunique OR x.indnatts > x.indnkeyatts THEN x.indnkeyatts ELSE -1 END)::smallint AS UNIQUE_COLCOUNT,
       (CASE WHEN x.indisclustered THEN 'CLUS' ELSE 'REG' END)::varchar(4) AS INDEXTYPE,
       (100 - COALESCE((SELECT substr(o, 12)::integer FROM unnest(ic.reloptions) AS o
                        WHERE o LIKE 'fillfactor=%'), 90)) AS PCTFREE,
       0::smallint AS MINPCTUSED, 'Y'::char(1) AS REVERSE_SCANS
FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid
JOIN pg_namespace n ON n.oid = ic.relnamespace
JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace tn ON tn.oid = t.relnamespace;

CREATE OR REPLACE VIEW SYSCORE.SYSINDEXES AS
SELECT upper(ic.relname)::varchar(128) AS NAME, upper(n.nspname)::varchar(128) AS CREATOR,
       upper(t.relname)::varchar(128) AS TBNAME, upper(n.nspname)::varchar(128) AS TBCREATOR
FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid
JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace;

-- The schema of the tools' test tables and its domain, made once before the
-- tests: tests that run side by side would otherwise race to create them
-- (the loser of a simultaneous CREATE fails on the catalog's unique index).
CREATE SCHEMA IF NOT EXISTS "QRXT";
DO $$ BEGIN
  CREATE DOMAIN "QRXT"."AMOUNT_T" AS NUMERIC(9,2);
EXCEPTION WHEN duplicate_object THEN NULL; END $$;
