#!/usr/bin/env python3
"""The expected texts of the common-server adapters, one file per concrete
adapter class, written from the adapters' documented texts and capability
tables on their own (no code of the adapters is used).

    python3 tests/tools/sqlscript/adapter_texts.py [--check] tests/data/sqlscript/adapters

writes CLASS.txt for QRXPDbKorvVersion1, QRXPDbKorvVersion2,
QRXPDbHalmVersion5, QRXPDbHalmVersion52, QRXPDbHalmVersion6,
QRXPDbBriskVersion11 and QRXPDbBriskVersion12 (with --check it writes
nothing and fails when a file differs from what it would write).

Each file is a series of sections: a line "=== CASE RESULT" (RESULT is
"columns N" for a catalog query, "status N" otherwise, "refused N" for a
refusal with message N) followed by the text and a line end. The inputs of
the cases are those of test_pdb_releases.cpp: schema "DM'USER " (a quote
and a trailing blank), table CHURN, column AGE, table space TS1, node group
NG1, key columns K1 and K2.
"""
import os
import sys

SCHEMA = "DM'USER "
TABLE = "CHURN"
COLUMN = "AGE"


def lit(value):
    return "'" + value.rstrip(" ").replace("'", "''") + "'"


def ident(value):
    return '"' + value.rstrip(" ").replace('"', '""') + '"'


S, T, C = lit(SCHEMA), lit(TABLE), lit(COLUMN)

# Capabilities: the members each constructor leaves, class by class.
BASE = dict(nli=0, udts=0, esc=0, ts=0, part=0, fullselect=0, rand=0, lcase=0, avoidc=0,
            avoidr=0, anli=0, linkvane=0, newidx=0, maxcol=18, dbs=0, ng=0, partdef=0,
            cad=0)
KORVEL = dict(BASE, fullselect=1)
SERIAL = dict(KORVEL)
PARALLEL = dict(KORVEL, part=1, ng=1, partdef=1)
KORV1 = dict(SERIAL)
KORV2 = dict(SERIAL, ts=1, udts=1, rand=1, lcase=1, linkvane=1, esc=1)
HALM5 = dict(KORV2, part=1, ng=1, partdef=1, nli=1, anli=0, newidx=0, linkvane=0, maxcol=18)
HALM52 = dict(HALM5, anli=1, newidx=1)
HALM6 = dict(HALM52, linkvane=1, maxcol=30)
BRISK11 = dict(PARALLEL)
BRISK12 = dict(PARALLEL, nli=1)

# Type tables: (entry of code 17, code of BIGINT, of DOUBLE, of BLOB, of an
# unknown name, code of descriptor type 481 with length 4).
TYPES_KORVEL = ("", 0, 0, 0, 0, 9)
TYPES_KORV2 = ("", 7, 8, 1, 7, 9)
TYPES_HALM5 = ("", 7, 8, 1, 7, 15)
TYPES_HALM52 = ("BIGINT", 17, 8, 1, 7, 15)


def debug_base(c):
    entries = [("  Current User(", ""), ("  Supports NLI(", c["nli"]),
               ("  Supports Udts(", c["udts"]), (" Supports Escape Chars(", c["esc"]),
               ("  Supports tablespaces(", c["ts"]), ("  Supports partitioning(", c["part"]),
               (" Supports fullselect on INSERT INTO(", c["fullselect"]),
               (" Supports RAND function(", c["rand"]),
               (" Supports LCASE/UCASE functions(", c["lcase"]),
               (" Avoids Commits (Midrix only) - (", c["avoidc"]),
               (" Avoids Rollbacks (Midrix only) = (", c["avoidr"]),
               ("  Supports Activate NLI(", c["anli"]), ("  Supports Linkvane (", c["linkvane"]),
               ("  MaxColumnNameLen (", c["maxcol"])]
    return "".join(label + str(value) + ") \n" for label, value in entries)


def debug_korv1(c):
    return ("QRXPDbKorvVersion1 debug Info: \n" + "  Current User() \n" +
            "  Supports NLI(" + str(c["nli"]) + ") \n" + "  Supports Udts(" + str(c["udts"]) +
            ") \n" + " Supports Escape Chars(" + str(c["esc"]) + ") \n" +
            "  Supports tablespaces(" + str(c["ts"]) + ") ")


# --- the texts of the family (catalog schema cs) ---------------------------

def korvel_query_table(c, cs):
    sel, n = "SELECT TYPE", 1
    if c["ts"]:
        sel, n = sel + ", TBSPACE", 2
    elif c["ng"]:
        sel, n = sel + ", NGNAME", 2
    return n, (sel + " FROM " + cs + ".SYSTABLES WHERE NAME = " + T + " AND CREATOR = " + S +
               " FOR FETCH ONLY")


def halm_query_table(cs):
    return 3, ("SELECT T.TYPE, T.TBSPACE, S.NGNAME FROM " + cs + ".TABLES T, " + cs +
               ".TABLESPACES S WHERE T.TABNAME = " + T + " AND T.TABSCHEMA = " + S +
               " AND T.TBSPACE = S.TBSPACE AND T.TYPE = 'T' UNION SELECT T.TYPE, '', '' FROM " +
               cs + ".TABLES T WHERE T.TABNAME = " + T + " AND T.TABSCHEMA = " + S +
               " AND T.TYPE <> 'T' FOR FETCH ONLY")


def base_column_names(cs):
    return 2, ("SELECT NAME, COLNO FROM " + cs + ".SYSCOLUMNS WHERE TBNAME = " + T +
               " AND TBCREATOR = " + S + " ORDER BY COLNO FOR FETCH ONLY")


def halm_column_names(cs):
    return 2, ("SELECT COLNAME, COLNO FROM " + cs + ".COLUMNS WHERE TABNAME = " + T +
               " AND TABSCHEMA = " + S + " ORDER BY COLNO FOR FETCH ONLY")


def korvel_column_defs(cs, column):
    text = (" SELECT NAME, COLTYPE, LENGTH, SCALE, NULLS , 0, CODEPAGE, 'X', COLNO FROM " + cs +
            ".SYSCOLUMNS  WHERE TBCREATOR = " + S + " AND TBNAME = " + T)
    if column:
        text += " AND NAME = " + lit(column)
    return 9, text + " ORDER BY COLNO FOR FETCH ONLY"


def korv2_column_defs(column):
    cond = " AND C.COLNAME = " + lit(column) if column else ""
    return 12, (" SELECT C.COLNAME, C.TYPENAME, C.LENGTH, C.SCALE, C.NULLS, 0, C.CODEPAGE, 'X',"
                " C.COLNO, C.TYPESCHEMA, T.TYPENAME, T.METATYPE FROM SYSVIEWS.COLUMNS C,"
                " SYSVIEWS.DATATYPES T WHERE T.METATYPE = 'S' AND C.TYPESCHEMA = T.TYPESCHEMA"
                " AND C.TYPENAME = T.TYPENAME AND C.TABSCHEMA = " + S + " AND C.TABNAME = " + T +
                cond +
                " UNION SELECT C.COLNAME, C.TYPENAME, T.LENGTH, T.SCALE, C.NULLS, 0, C.CODEPAGE,"
                " 'X', C.COLNO, C.TYPESCHEMA, T.SOURCENAME, T.METATYPE FROM SYSVIEWS.COLUMNS C,"
                " SYSVIEWS.DATATYPES T WHERE T.METATYPE = 'T' AND C.TYPESCHEMA = T.TYPESCHEMA"
                " AND C.TYPENAME = T.TYPENAME AND C.TABSCHEMA = " + S + " AND C.TABNAME = " + T +
                cond + " ORDER BY COLNO FOR FETCH ONLY")


def base_index_names(cs):
    return 1, "SELECT NAME FROM " + cs + ".SYSINDEXES WHERE TBCREATOR = " + S + " FOR FETCH ONLY"


def halm_index_names(cs):
    return 1, "SELECT INDNAME FROM " + cs + ".INDEXES WHERE TABSCHEMA = " + S + " FOR FETCH ONLY"


def korvel_indexes(cs):
    return 5, ("SELECT NAME, CREATOR, COLCOUNT, UNIQUERULE, COLNAMES FROM " + cs +
               ".SYSINDEXES WHERE TBNAME = " + T + " AND TBCREATOR = " + S)


def halm_indexes(cs, release):
    if release == "5":
        return 5, ("SELECT INDNAME, INDSCHEMA, COLCOUNT, UNIQUERULE, COLNAMES FROM " + cs +
                   ".INDEXES WHERE TABNAME = " + T + " AND TABSCHEMA = " + S)
    cols = "INDNAME, INDSCHEMA, COLCOUNT, UNIQUERULE, COLNAMES, UNIQUE_COLCOUNT, INDEXTYPE, PCTFREE"
    n = 8
    if release == "6":
        cols, n = cols + ", MINPCTUSED, REVERSE_SCANS", 10
    return n, ("SELECT " + cols + " FROM " + cs + ".INDEXES WHERE TABSCHEMA = " + S +
               " AND  TABNAME  = " + T + "FOR FETCH ONLY")


def korvel_table_space(cs):
    return 1, "SELECT 0  FROM " + cs + ".SYSTABLESPACES WHERE TBSPACE = " + lit("TS1")


def halm_table_space(cs):
    L = lit("TS1")
    return 1, ("SELECT (SELECT COUNT(*) FROM " + cs + ".TABLESPACES S, " + cs +
               ".NODEGROUPDEF N WHERE S.TBSPACE = " + L + " AND S.NGNAME = N.NGNAME ) FROM " +
               cs + ".TABLESPACES S2 WHERE S2.TBSPACE = " + L)


def refused(cls, op, sentence):
    return ("refused", 4799, cls + "::" + op + ".  " + sentence)


def adapter(cls, c, types, halm=None, korv2=False, parallel=False):
    """The sections of one class: a list of (case, kind, number, text)."""
    cs = "SYSVIEWS" if halm else "SYSCORE"
    out = []

    def q(case, nt):
        out.append((case, "columns", nt[0], nt[1]))

    def st(case, text, status=0):
        out.append((case, "status", status, text))

    def ref(case, r):
        out.append((case, r[0], r[1], r[2]))

    q("sql4QueryTable", halm_query_table(cs) if halm else korvel_query_table(c, cs))
    q("sql4ColumnNames", halm_column_names(cs) if halm else base_column_names(cs))
    for column, case in (("", "sql4ColumnDefs all"), (COLUMN, "sql4ColumnDefs AGE")):
        q(case, korv2_column_defs(column) if korv2 else korvel_column_defs(cs, column))
    q("sql4IndexNames", halm_index_names(cs) if halm else base_index_names(cs))
    q("sql4Indexes", halm_indexes(cs, halm) if halm else korvel_indexes(cs))
    q("sql4QueryTableSpace", halm_table_space(cs) if halm else korvel_table_space(cs))
    if halm:
        q("sql4NGName", (1, "SELECT NGNAME FROM " + cs + ".TABLESPACES S, " + cs +
                         ".TABLES T WHERE T.TABNAME=" + T + " AND T.TABSCHEMA=" + S +
                         " AND T.TBSPACE=S.TBSPACE FOR FETCH ONLY"))
        q("sql4Nodes", (1, "SELECT NODENUM FROM " + cs + ".NODEGROUPDEF WHERE NGNAME=" +
                        lit("NG1") + " AND IN_USE='Y' ORDER BY NODENUM FOR FETCH ONLY"))
        q("sql4PartitioningKey", (2, "SELECT COLNAME, PARTKEYSEQ FROM " + cs +
                                  ".COLUMNS WHERE TABNAME=" + T + " AND TABSCHEMA=" + S +
                                  " AND PARTKEYSEQ <> 0 AND PARTKEYSEQ IS NOT NULL ORDER BY"
                                  " PARTKEYSEQ FOR FETCH ONLY"))
    elif parallel:
        q("sql4NGName", (1, "SELECT NGNAME FROM " + cs + ".SYSTABLES WHERE NAME=" + T +
                         " AND CREATOR=" + S + " FOR FETCH ONLY"))
        q("sql4Nodes", (2, "SELECT NODENUM, NODENAME FROM " + cs +
                        ".SYSNODEGROUPDEF WHERE NGNAME=" + lit("NG1") +
                        " AND IN_USE='Y' ORDER BY NODENUM FOR FETCH ONLY"))
        q("sql4PartitioningKey", (2, "SELECT NAME, PARTKEYSEQ FROM " + cs +
                                  ".SYSCOLUMNS WHERE TBNAME=" + T + " AND TBCREATOR=" + S +
                                  " AND PARTKEYSEQ <> 0 AND PARTKEYSEQ IS NOT NULL ORDER BY"
                                  " PARTKEYSEQ FOR FETCH ONLY"))
    else:
        ref("sql4NGName", refused(cls, "sql4NGName",
                                  "Nodegroups are not supported by this Db Manager."))
        ref("sql4Nodes", refused(cls, "sql4Nodes",
                                 "Nodegroups and node names are not supported by this Db Manager."))
        ref("sql4PartitioningKey", refused(cls, "sql4PartitioningKey",
                                           "Partioning key is not available for this table."))

    pk = "ADD PRIMARY KEY" if korv2 else "PRIMARY KEY"
    st("sql4PrimaryKey", 'ALTER TABLE "DM"."CHURN" ' + pk + ' ("K1", "K2")')

    # Placement: table space TS1 and node group NG1, partitioned, option 1.
    placed = "CREATE TABLE X"
    if c["ts"]:
        placed += ' IN "TS1"'
    elif c["ng"]:
        placed += ' IN "NG1"'
    placed += ' PARTITIONING KEY("K1", "K2" )'
    if c["nli"]:
        placed += " NOT LOGGED INITIALLY"
    st("addCreateTableInfo placed", placed)
    st("addCreateTableInfo plain", "CREATE TABLE X" + (" NOT LOGGED INITIALLY" if c["nli"] else ""))

    # Index options: K1 ASC, K2 and K3 included, clustered, 10 per cent free,
    # minimum 0 per cent used, reverse scans not read; then K1 only, regular,
    # no free space given, 40 per cent used, reverse scans allowed.
    opts1 = opts2 = ""
    if halm in ("52", "6"):
        opts1 = ' INCLUDE ( "K2", "K3" ) CLUSTER  PCTFREE 10'
    if halm == "6":
        opts1 += " MINPCTUSED 0 DISALLOW REVERSE SCANS "
        opts2 = " MINPCTUSED 40 ALLOW REVERSE SCANS "
    st("addCreateIndexInfo included", "CREATE INDEX I" + opts1)
    st("addCreateIndexInfo plain", "CREATE INDEX I" + opts2)

    if c["ng"]:
        st("createPartitioningKey", "")
    else:
        ref("createPartitioningKey",
            refused("QRXPDbKorvel", "createPartitioningKey",
                    "Partitioning keys cannot be created on tables in this dbms."))
    ref("createTableSpace", refused("QRXPDbKorvel", "createTableSpace",
                                    "Table spaces cannot be created automaticallyby VL for this"
                                    " dbms."))

    # The base writes a large-object value as it is, which only a number may
    # be; release 2 and the Halm releases wrap it.
    not_a_number = refused(cls, "sql4Constant", "The value is not a number.")
    for name, korv2_text in (("BLOB", "BLOB('ab')"), ("CLOB", "'ab'"),
                             ("DBCLOB", "DBCLOB('ab')")):
        if korv2:
            st("sql4Constant " + name, korv2_text)
        else:
            ref("sql4Constant " + name, not_a_number)
    st("sql4Constant DATE", "DATE('ab')")
    st("sql4Constant INTEGER", "12")

    st("getCatalogSchema", cs)
    st("types", "name17=%s BIGINT=%d DOUBLE=%d BLOB=%d NOSUCH=%d sql481len4=%d" % types)
    st("capabilities",
       "nli=%d anli=%d fullselect=%d rand=%d lcase=%d ts=%d dbs=%d part=%d cad=%d avoidc=%d "
       "avoidr=%d linkvane=%d newidx=%d maxcol=%d escape=0" %
       (c["nli"], c["anli"], c["fullselect"], c["rand"], c["lcase"], c["ts"], c["dbs"],
        c["part"], c["cad"], c["avoidc"], c["avoidr"], c["linkvane"], c["newidx"], c["maxcol"]))
    if cls == "QRXPDbKorvVersion1":
        st("getDebugInfo", debug_korv1(c))
    else:
        st("getDebugInfo", cls.strip() + " debug Info: \n" + debug_base(c))
    return out


def render(sections):
    return "".join("=== %s %s %d\n%s\n" % (case, kind, number, text)
                   for case, kind, number, text in sections)


CLASSES = {
    "QRXPDbKorvVersion1": adapter("QRXPDbKorvVersion1", KORV1, TYPES_KORVEL),
    "QRXPDbKorvVersion2": adapter("QRXPDbKorvVersion2", KORV2, TYPES_KORV2, korv2=True),
    "QRXPDbHalmVersion5": adapter("QRXPDbHalmVersion5", HALM5, TYPES_HALM5, halm="5",
                                  korv2=True),
    "QRXPDbHalmVersion52": adapter("QRXPDbHalmVersion52", HALM52, TYPES_HALM52, halm="52",
                                   korv2=True),
    "QRXPDbHalmVersion6": adapter("QRXPDbHalmVersion6", HALM6, TYPES_HALM52, halm="6",
                                  korv2=True),
    "QRXPDbBriskVersion11": adapter(" QRXPDbBriskVersion11", BRISK11, TYPES_KORVEL,
                                    parallel=True),
    "QRXPDbBriskVersion12": adapter(" QRXPDbBriskVersion12", BRISK12, TYPES_KORVEL,
                                    parallel=True),
}


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) != 1:
        print(__doc__)
        return 2
    folder = args[0]
    bad = 0
    for name, sections in CLASSES.items():
        path = os.path.join(folder, name + ".txt")
        text = render(sections)
        if check:
            try:
                with open(path, encoding="utf-8", newline="") as f:
                    if f.read() == text:
                        continue
            except OSError:
                pass
            print("differs: " + path)
            bad += 1
        else:
            os.makedirs(folder, exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
