#!/usr/bin/env bash
# scripts/score.sh as a user meets it: each distinct warning is shown once
# (a column the model does not know, a field the records do not give), none
# is dropped, and a database path that does not exist is refused without
# creating a file.
#   score_test.sh QRXSQL
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export QRXSQL=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
fail() { echo "score_test: $*" >&2; echo "$passed passed, 1 failed"; exit 1; }

"$QRXSQL" "$work/c.db" <<'SQL'
CREATE TABLE extra (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION, note VARCHAR(10));
INSERT INTO extra VALUES (1, 25, 15000, 'a');
INSERT INTO extra VALUES (2, 45, 18000, 'b');
CREATE TABLE imported (id TEXT, age TEXT, income TEXT);
INSERT INTO imported VALUES ('1', '', '15000');
INSERT INTO imported VALUES ('2', '25', '15000');
CREATE TABLE misspelt (id INTEGER, agee DOUBLE PRECISION, income DOUBLE PRECISION);
INSERT INTO misspelt VALUES (1, 25, 15000);
INSERT INTO misspelt VALUES (2, 45, 18000);
SQL

# Columns the model does not know: the warning is shown, once.
"$root/scripts/score.sh" "$root/samples/risk_tree.pmml" "$work/c.db" extra >"$work/out" 2>"$work/err" ||
  fail "exit status $? for a table with columns the model does not use: $(cat "$work/err")"
[ "$(grep -c 'W 2502' "$work/err")" -eq 1 ] || fail "the unknown column is not warned once: $(cat "$work/err")"
[ "$(wc -l <"$work/out")" -eq 3 ] || fail "expected a header and two rows: $(cat "$work/out")"
passed=$((passed + 1))

# A misspelt column leaves a field without a value: one warning for the two
# function calls of a classification, naming the column.
"$root/scripts/score.sh" "$root/samples/risk_tree.pmml" "$work/c.db" misspelt >"$work/out" 2>"$work/err" ||
  fail "exit status $? for a misspelt column: $(cat "$work/err")"
[ "$(grep -c '^Warning' "$work/err")" -eq 1 ] || fail "not one warning: $(cat "$work/err")"
grep -q 'W 2502: The column agee of the record text names no input field' "$work/err" ||
  fail "the misspelt column is not named: $(cat "$work/err")"
passed=$((passed + 1))

# An empty cell, as .import of a CSV file stores it, is a missing age: the
# record stays at the root (55 of 100 "low"); age 25 goes left (30 of 40
# "high").
"$root/scripts/score.sh" "$root/samples/risk_tree.pmml" "$work/c.db" imported >"$work/out" 2>"$work/err" ||
  fail "exit status $? for an empty cell: $(cat "$work/err")"
[ "$(sed -n 2,3p "$work/out" | tr -s ' ' | tr '\n' ';')" = "1 low 0.55;2 high 0.75;" ] ||
  fail "an empty cell is not a missing value: $(cat "$work/out")"
passed=$((passed + 1))

rc=0
"$root/scripts/score.sh" "$root/samples/spend_regression.pmml" "$work/none.db" extra \
  >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -ne 0 ] || fail "a missing database was accepted"
grep -q 'no database' "$work/err" || fail "no reason given: $(cat "$work/err")"
[ ! -e "$work/none.db" ] || fail "a database file was created for a missing path"
passed=$((passed + 1))
echo "$passed passed, 0 failed"
