#!/usr/bin/env bash
# Every SQL example of the README that reads the sample table runs on the
# sample data and gives a row per customer: in SQLite through qrxsql, and
# with STATE (a test server, scripts/pgtest-server.sh) in PostgreSQL too.
#   readme_examples_test.sh QRXSQL SAMPLES README [STATE]
set -euo pipefail
qrxsql=$1 samples=$2 readme=$3 state=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { printf 'readme_examples_test: %s\n' "$*" >&2; exit 1; }

# The fenced blocks that name the customers, one file each.
awk -v dir="$work" '
  /^```/ { if (inside) { close(f); inside = 0 } else { inside = 1; n++; f = dir "/block" n ".sql"; printf "" > f }; next }
  inside { print > f }' "$readme"
examples=()
for f in "$work"/block*.sql; do grep -q 'FROM customers' "$f" && examples+=("$f"); done
[ ${#examples[@]} -ge 3 ] || fail "found only ${#examples[@]} examples"

db=$work/samples.db
"$qrxsql" "$db" "$samples/customers.sql"
sed -n '/^CREATE TABLE models/,/^INSERT INTO models VALUES (.spend/p' "$samples/score_customers.sql" >"$work/models.sql"
QRX_MX_FILE_DIR=$samples/ "$qrxsql" "$db" "$work/models.sql"
customers=$(echo "SELECT count(*) FROM customers;" | "$qrxsql" -list "$db")
for f in "${examples[@]}"; do
  QRX_MX_FILE_DIR=$samples/ "$qrxsql" -list "$db" "$f" >"$work/out" 2>"$work/err" ||
    fail "$(basename "$f") fails in SQLite: $(cat "$work/err"): $(cat "$f")"
  [ "$(wc -l <"$work/out")" -ge "$customers" ] || fail "$(basename "$f") gives no row per customer in SQLite: $(cat "$f")"
done

[ -n "$state" ] || exit 0
set -a; . "$state"; set +a
psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
pgdb="t_readme_$$"
"$psql" -X -q -d postgres -c "CREATE DATABASE \"$pgdb\" TEMPLATE qrxtest" >/dev/null
trap 'rm -rf "$work"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$pgdb\"" >/dev/null 2>&1 || true' EXIT
sed 's/\bBLOB\b/bytea/' "$work/models.sql" >"$work/models_pg.sql"
"$psql" -X -q -v ON_ERROR_STOP=1 -d "$pgdb" -f "$samples/customers.sql" -f "$work/models_pg.sql" >/dev/null
for f in "${examples[@]}"; do
  "$psql" -X -q -A -t -v ON_ERROR_STOP=1 -d "$pgdb" -f "$f" >"$work/out" 2>"$work/err" ||
    fail "$(basename "$f") fails in PostgreSQL: $(cat "$work/err"): $(cat "$f")"
  [ "$(wc -l <"$work/out")" -ge "$customers" ] || fail "$(basename "$f") gives no row per customer in PostgreSQL: $(cat "$f")"
done
