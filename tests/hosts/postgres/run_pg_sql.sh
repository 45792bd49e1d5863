#!/usr/bin/env bash
# Runs one SQL script through psql against the test server:
#   run_pg_sql.sh [--blob-as-bytea] [--warnings FILE] STATE SQL OUT [ERR]
# STATE is the server's state file (scripts/pgtest-server.sh). The script
# runs in a database of its own, copied from the test database, with rows
# printed unaligned, '|'-separated, without headers. Standard output must
# equal the file OUT. Errors and notices are shown as qrxsql shows them
# ("Error: SQLSTATE 38M01: ...", "Warning: SQLSTATE 01HM0: ..."); with ERR
# the first line of that file is a pattern (grep -E) that standard error must
# match and psql must fail; with --warnings standard error must equal FILE
# and psql succeed; without either standard error must be empty. With
# --blob-as-bytea the word BLOB of the script is read as bytea (the
# host-neutral scripts of tests/sql write their model columns so).
set -euo pipefail
blob=no
warnings=
if [ "${1:-}" = "--blob-as-bytea" ]; then blob=yes; shift; fi
if [ "${1:-}" = "--warnings" ]; then warnings=$2; shift 2; fi
state=$1 sql=$2 out=$3 err=${4:-}
[ -r "$state" ] || { echo "run_pg_sql: no test server (state file $state)" >&2; exit 1; }
set -a; . "$state"; set +a
psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql

db="t_$(basename "$sql" .sql)_$$"
"$psql" -X -q -d postgres -c "CREATE DATABASE \"$db\" TEMPLATE qrxtest" >/dev/null
errfile=$(mktemp)
script=$(mktemp)
trap 'rm -f "$errfile" "$script"; "$psql" -X -q -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" >/dev/null 2>&1 || true' EXIT

if [ "$blob" = yes ]; then sed -E 's/\bBLOB\b/bytea/g' "$sql" >"$script"; else cp "$sql" "$script"; fi
rc=0
got=$("$psql" -X -q -A -t -F '|' -v ON_ERROR_STOP=1 -v VERBOSITY=verbose -d "$db" -f "$script" \
        2>"$errfile") || rc=$?
errors=$(sed -E -e '/^LOCATION: /d' \
  -e 's/^(psql:[^ ]*: )?ERROR: +([0-9A-Z]{5}): /Error: SQLSTATE \2: /' \
  -e 's/^(psql:[^ ]*: )?(NOTICE|WARNING): +([0-9A-Z]{5}): /Warning: SQLSTATE \3: /' "$errfile")

if [ "$got" != "$(cat "$out")" ]; then
  printf 'standard output differs.\n--- got:\n%s\n--- expected:\n%s\n--- stderr:\n%s\n' \
    "$got" "$(cat "$out")" "$errors"
  exit 1
fi
if [ -n "$err" ]; then
  pattern=$(head -n 1 "$err")
  if ! grep -Eq -- "$pattern" <<<"$errors"; then
    printf 'standard error does not match "%s":\n%s\n' "$pattern" "$errors"
    exit 1
  fi
  [ "$rc" -ne 0 ] || { echo "psql succeeded after an error"; exit 1; }
elif [ -n "$warnings" ]; then
  if [ "$errors" != "$(cat "$warnings")" ] || [ "$rc" -ne 0 ]; then
    printf 'exit status %s, standard error:\n%s\n--- expected standard error:\n%s\n' \
      "$rc" "$errors" "$(cat "$warnings")"
    exit 1
  fi
elif [ -n "$errors" ] || [ "$rc" -ne 0 ]; then
  printf 'exit status %s, standard error:\n%s\n' "$rc" "$errors"
  exit 1
fi
