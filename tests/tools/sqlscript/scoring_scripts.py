#!/usr/bin/env python3
"""The expected scoring scripts of qrxmkSQL, written from the script's block
layout on their own (no code of the program is used).

    python3 tests/tools/sqlscript/scoring_scripts.py [--check] tests/data/sqlscript

writes one file per case (with --check it writes nothing and fails when a
file differs from what it would write): FAMILY-DIALECT-METHOD-OUTPUT[-db].sql, for the
result types 4, 10, 16, 18 and 24, every combination the command line
passes (Tarnex: methods 1, 3, 4 with TABLE and VIEW; Oracle: methods 1, 2, 3
with TABLE), and a model from a database table (Tarnex only); and the SQLite
form of the Tarnex script for the result types 4 and 10 and from a table.

The model: "Churn" from /data/models/churn.xml, fields in this order
(name, type, usage): AGE 1 0, GENDER 0 0, RISK 0 1 (predicted), MEMBER 5 0,
INCOME 4 0, ID 4 2 (supplementary), CHILDREN 2 0. From the database: table
MYSCHEMA.MODELS, data column PMMLDATA, key column NAME.
"""
import os
import sys

FIELDS = [("AGE", 1, 0), ("GENDER", 0, 0), ("RISK", 0, 1), ("MEMBER", 5, 0),
          ("INCOME", 4, 0), ("ID", 4, 2), ("CHILDREN", 2, 0)]
METHODS = {1: "DM_applData", 2: "DM_Applcolumn", 3: "Concat", 4: "Rec2Xml"}
D79 = "-" * 79
D78 = "-" * 78


def family(rtype, oracle):
    if rtype in (4, 7, 31):
        return ("QRXMX.DM_applyClasModel", "CLASSIFMODELS" if oracle else "QRXMX.CLASSIFMODELS",
                "QRXMX.DM_impClasFile",
                ["Record_id  INTEGER,",
                 "Pred_value VARCHAR2(100)," if oracle else "Pred_value VARCHAR(100),",
                 "Confidence FLOAT"],
                ["QRXMX.DM_getPredClass", "QRXMX.DM_getConfidence"])
    if rtype in (10, 13):
        return ("QRXMX.DM_applyClusModel", "CLUSTERMODELS" if oracle else "QRXMX.CLUSTERMODELS",
                "QRXMX.DM_impClusFile",
                ["Record_id  INTEGER,", "Clus_id    INTEGER,", "Score      FLOAT"],
                ["QRXMX.DM_getClusterID", "QRXMX.DM_getClusScore"])
    table = "REGRESSIONMODELS" if oracle else "QRXMX.REGRESSIONMODELS"
    if rtype == 16:
        cols = ["Record_id   INTEGER,", "Pred_value  FLOAT,", "Region      INTEGER"]
        getters = ["QRXMX.DM_getPredValue", "QRXMX.DM_getRBFRegionID"]
    elif rtype in (18, 32, 35):
        cols = ["Record_id   INTEGER,", "Pred_value  FLOAT"]
        getters = ["QRXMX.DM_getPredValue"]
    else:
        cols = ["Record_id   INTEGER,", "Fitted      FLOAT"]
        getters = ["QRXMX.DM_getPredValue"]
    return ("QRXMX.DM_applyRegModel", table, "QRXMX.DM_impRegFile", cols, getters)


def script(rtype, oracle, method, view, fields, name="Churn", file_name="churn.xml", db=None, sqlite=False):
    apply_fn, model_table, import_fn, cols, getters = family(rtype, oracle)
    if db is not None:
        model_table = db[0]
    # The SQLite form: a table of schema S is S_name, functions have no
    # schema, and the drops do not fail on a new file.
    fn = (lambda f: f[len("QRXMX."):] if f.startswith("QRXMX.") else f) if sqlite else (lambda f: f)
    if sqlite:
        model_table = model_table.replace(".", "_", 1)
    if_exists = "IF EXISTS " if sqlite else ""
    s = ""

    def ln(t=""):
        nonlocal s
        s += t + "\n"
    if db is None:
        ln(D79)
        ln("--- Load model in " + file_name + " into table " + model_table)
        ln("--- using modelname " + name + ". ")
        ln("--- Modelname and tablename get default values. ")
        ln("--- You can change these values if necessary ")
        ln("--- Replace ###ABSOLUTE_PATH### by the model file's directory on the server, ")
        ln("--- with its final /: the server's QRX_MX_FILE_DIR or one below it. ")
        ln(D79)
        ln()
        ln("INSERT INTO " + model_table + " VALUES")
        ln("('" + name + "', " + fn(import_fn) + "('###ABSOLUTE_PATH###" + file_name + "'));")
        ln()
        ln()
    if not view:
        ln(D79)
        ln("--- Create table Resulttable ")
        ln(D79)
        ln()
        ln("DROP TABLE " + if_exists + "Resulttable;")
        ln()
        ln("CREATE TABLE Resulttable (")
        for c in cols:
            ln(" " * 15 + c)
        ln(");")
        ln()
        ln()
    ln(D78)
    ln("--- Start ScoringServices with " + METHODS[method])
    ln("--- Create temporary view Resultview ")
    ln("--- Replace ###TABLENAME### by the table with the records to score ")
    if not view:
        ln("--- and ###RECORDID### by its column that identifies a record (an INTEGER) ")
    ln(D78)
    ln()
    if oracle:
        ln("CREATE OR REPLACE VIEW Resultview ( Id , Result ) AS")
    elif not view:
        ln("DROP VIEW " + if_exists + "Resultview;")
        ln()
        ln("CREATE VIEW Resultview ( Id , Result ) AS")
    else:
        ln("WITH ScoringView")
        ln("AS (")
    ln("    SELECT")
    ln("        data.*," if view else "        data.###RECORDID###,")
    ln("        " + fn(apply_fn) + "(models." + ("MODEL" if db is None else db[1]) + ",")
    active = [(n, t) for (n, t, u) in fields if u == 0]
    if method == 1:
        longest = max([len(n.encode()) for n, _ in active], default=0)
        for _ in active:
            ln("        " + fn("QRXMX.DM_applData") + "(")
        s += ",\n".join("        '" + n + "'," + " " * (longest - len(n.encode()) + 2) + 'data."' + n + '")'
                        for n, _ in active)
        ln(") AS Result" if view else ")")
    elif method == 2:
        ln("        QRXMX.DM_impApplData(")
        ln("          QRXTY.DM_applRow(")
        parts = []
        for n, t in active:
            if t in (0, 5):
                parts.append("            QRXTY.DM_applColumn('" + n + "', " + 'data."' + n + '", NULL)')
            else:
                parts.append("            QRXTY.DM_applColumn('" + n + "', NULL, " + 'data."' + n + '")')
        s += ",\n".join(parts)
        ln("))) AS Result" if view else ")))")
    elif method == 3:
        ln("        " + fn("QRXMX.DM_impApplData") + "(")
        ln("        '<row>' ||")
        for n, _ in active:
            # The name as an escaped XML attribute value; in Oracle's
            # script an & is CHR(38), outside the literal.
            xml = n.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
            xml = xml.replace("'", "''")
            if oracle:
                xml = xml.replace("&", "' || CHR(38) || '")
            t = "          '<column name=\"" + xml + "\"' || "
            # The value escaped by four nested REPLACE calls: & first.
            if oracle:
                value, amp = 'data."' + n + '"', "CHR(38)"
                ents = ["CHR(38) || 'amp;'", "CHR(38) || 'lt;'", "CHR(38) || 'gt;'", "CHR(38) || 'quot;'"]
            else:
                value, amp = "CAST(" + 'data."' + n + '"' + " AS VARCHAR(32672))", "'&'"
                ents = ["'&amp;'", "'&lt;'", "'&gt;'", "'&quot;'"]
            for ch, ent in zip([amp, "'<'", "'>'", "'\"'"], ents):
                value = "REPLACE(" + value + ", " + ch + ", " + ent + ")"
            if oracle:
                t += 'NVL2( data."' + n + '" ,\'>\'|| ' + value
            else:
                t += "COALESCE('>'|| " + value
            t += " , ' null=\"true\">')" + " || '</column>'||"
            ln(t)
        ln("        '</row>' )) AS Result" if view else "        '</row>' ))")
    else:
        ln("        " + fn("QRXMX.DM_impApplData") + "(")
        ln("        REC2XML(1,'COLATTVAL','',")
        s += ",\n".join('          data."' + n + '"' for n, _ in active)
        ln("))) AS Result" if view else ")))")
    ln("    FROM " + model_table + " models, " + "###TABLENAME### data")
    if db is None:
        s += "    WHERE models.MODELNAME = '" + name + "'"
    else:
        s += "    WHERE models." + db[2] + " = '" + name + "'"
    if not view:
        s += ";"
    if oracle:
        ln()
        ln()
        ln(D78)
        ln("--- Create a temporary table to speed up the scoring run ")
        ln(D78)
        ln()
        ln("CREATE GLOBAL TEMPORARY TABLE temp (")
        ln("              id        integer,")
        ln("              result    varchar2(4000)")
        ln(");")
        ln()
        ln("INSERT INTO temp SELECT Id, Result FROM Resultview;")
    if not view:
        ln()
        ln()
        ln()
        ln(D78)
        ln("--- Use " + ("temporary table temp" if oracle else "view Resultview") + " to score data and ")
        ln("--- write result into table Resulttable ")
        ln(D78)
        ln()
        ln("INSERT INTO Resulttable")
        ln("SELECT Id,")
        for i, g in enumerate(getters):
            ln("       " + fn(g) + "( Result )" + ("," if i + 1 < len(getters) else ""))
        s += "FROM temp;" if oracle else "FROM Resultview;"
    else:
        ln()
        ln(")")
        ln("SELECT")
        ln("-- add any columns from input data")
        for i, g in enumerate(getters):
            ln("       " + fn(g) + "( Result ) AS " + g[12:] + ("," if i + 1 < len(getters) else ""))
        s += "FROM ScoringView;"
    if oracle:
        ln()
        ln()
        ln()
        ln(D78)
        ln("--- drop temporary table")
        ln(D78)
        ln()
        ln("DROP TABLE temp;")
    return s


def cases():
    for rtype in (4, 10, 16, 18, 24):
        for method in (1, 3, 4):
            for view in (False, True):
                yield rtype, False, method, view, None
        for method in (1, 2, 3):
            yield rtype, True, method, False, None
    for method in (1, 3, 4):
        for view in (False, True):
            yield 10, False, method, view, ("MYSCHEMA.MODELS", "PMMLDATA", "NAME")


def sqlite_cases():
    for rtype in (4, 10):
        for method in (1, 3, 4):
            for view in (False, True):
                yield rtype, False, method, view, None
    for method in (1, 3, 4):
        for view in (False, True):
            yield 10, False, method, view, ("MYSCHEMA.MODELS", "PMMLDATA", "NAME")


def case_name(rtype, oracle, method, view, db, sqlite=False):
    return "%d-%s-%s-%s%s.sql" % (rtype, "Oracle" if oracle else "SQLite" if sqlite else "Tarnex", METHODS[method],
                                  "VIEW" if view else "TABLE", "-db" if db else "")


def main():
    check = "--check" in sys.argv[1:]
    out = [a for a in sys.argv[1:] if a != "--check"][0]
    stale = []
    for c, sqlite in [(c, False) for c in cases()] + [(c, True) for c in sqlite_cases()]:
        path = os.path.join(out, case_name(*c, sqlite=sqlite))
        text = script(c[0], c[1], c[2], c[3], FIELDS, db=c[4], sqlite=sqlite)
        if check:
            with open(path, newline="") as f:
                if f.read() != text:
                    stale.append(path)
        else:
            with open(path, "w", newline="") as f:
                f.write(text)
    for path in stale:
        print("differs:", path)
    sys.exit(1 if stale else 0)


if __name__ == "__main__":
    main()
