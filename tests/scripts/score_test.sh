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
CREATE TABLE clash (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION, name TEXT, model TEXT);
INSERT INTO clash VALUES (1, 25, 15000, 'x', 'y');
CREATE TABLE points (id INTEGER, x1 DOUBLE PRECISION, x2 DOUBLE PRECISION);
INSERT INTO points VALUES (1, 0, 0);
INSERT INTO points VALUES (2, 1.5, 1);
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
# Every kind a table can be scored with: the RBF model trained on
# y = 3 + sin(x1) + 0.5 x2^2 names no function and predicts a value (3 at
# the origin, 4.497 at (1.5, 1), within the model's error); the clustering
# sample's nearest centres in squared distance of the normed fields:
# (0.25, 0.15) to "young" (0.2, 0.1) at 0.005, (0.45, 0.18) to "middle"
# (0.45, 0.25) at 0.0049.
"$root/scripts/score.sh" "$root/samples/rbf_trained.pmml" "$work/c.db" points >"$work/out" 2>"$work/err" ||
  fail "exit status $? for an RBF value prediction: $(cat "$work/err")"
awk 'NR == 1 { ok = ($2 == "value") }
     NR == 2 { d = $2 - 3.0; ok = ok && d * d < 0.25 }
     NR == 3 { d = $2 - 4.497; ok = ok && d * d < 0.25 }
     END { exit !(ok && NR == 3) }' "$work/out" || fail "RBF values off: $(cat "$work/out")"
passed=$((passed + 1))
"$root/scripts/score.sh" "$root/samples/customer_segments.pmml" "$work/c.db" extra >"$work/out" 2>"$work/err" ||
  fail "exit status $? for a clustering model: $(cat "$work/err")"
[ "$(tr -s ' ' <"$work/out" | tr '\n' ';')" = "id cluster score;1 1 0.005;2 2 0.005;" ] ||
  fail "clusters: $(cat "$work/out")"
passed=$((passed + 1))

# Columns named as those of the model table are the table's own.
"$root/scripts/score.sh" "$root/samples/risk_tree.pmml" "$work/c.db" clash >"$work/out" 2>"$work/err" ||
  fail "exit status $? for columns name and model: $(cat "$work/err")"
[ "$(sed -n 2p "$work/out" | tr -s ' ')" = "1 high 0.75" ] || fail "columns name and model: $(cat "$work/out")"
passed=$((passed + 1))

# Asked for its usage it gives it and succeeds; a wrong call gives it and fails.
for ask in --help -h; do
  "$root/scripts/score.sh" $ask >"$work/out" 2>&1 || fail "$ask: exit status $?"
  grep -q '^usage: score.sh MODEL.pmml DATABASE TABLE$' "$work/out" || fail "$ask: $(cat "$work/out")"
done
rc=0
"$root/scripts/score.sh" a b >"$work/out" 2>&1 || rc=$?
[ "$rc" -eq 2 ] && grep -q '^usage:' "$work/out" || fail "two arguments: status $rc: $(cat "$work/out")"
passed=$((passed + 1))

# Installed, it runs the qrxsql beside it: no QRXSQL, no build tree.
mkdir "$work/bin"
cp "$root/scripts/score.sh" "$work/bin/qrxscoretable"
ln -s "$(readlink -f "$QRXSQL")" "$work/bin/qrxsql"
env -u QRXSQL "$work/bin/qrxscoretable" "$root/samples/customer_segments.pmml" "$work/c.db" extra \
  >"$work/out" 2>"$work/err" || fail "the copy beside qrxsql: status $?: $(cat "$work/err")"
[ "$(wc -l <"$work/out")" -eq 3 ] || fail "the copy beside qrxsql: $(cat "$work/out")"
rm "$work/bin/qrxsql"
rc=0
env -u QRXSQL "$work/bin/qrxscoretable" "$root/samples/customer_segments.pmml" "$work/c.db" extra \
  >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -eq 1 ] && grep -q '^qrxscoretable: no qrxsql' "$work/err" || fail "without a qrxsql: status $rc: $(cat "$work/err")"
passed=$((passed + 1))
echo "$passed passed, 0 failed"
