#!/usr/bin/env bash
# docs/sql-functions.md names every SQL function the hosts register, and
# nothing else: the names SQLite knows on a qrxsql connection (functions and
# the table functions' modules) and those of the PostgreSQL extension's
# script, against the reference's headings; and the file is what its
# generator writes from the registration tables today.
#   sql_reference_test.sh QRXSQLREF QRXSQL REFERENCE [PG_SCRIPT]
set -euo pipefail
gen=$1 qrxsql=$2 ref=$3 pgscript=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { printf 'sql_reference_test: %s\n' "$*" >&2; exit 1; }

"$gen" "$work/written.md" || fail "the generator failed"
diff -u "$ref" "$work/written.md" >"$work/diff" ||
  fail "$ref is not what the registration tables give (cmake --build build --target sql_reference): $(head -20 "$work/diff")"

grep '^### ' "$ref" | cut -c5- | tr 'A-Z' 'a-z' | sort -u >"$work/documented"
{
  echo "SELECT name FROM pragma_function_list UNION SELECT name FROM pragma_module_list;" | "$qrxsql" -list
  if [ -n "$pgscript" ]; then
    sed -n 's/^CREATE FUNCTION \([A-Za-z_0-9]*\)(.*/\1/p' "$pgscript"
  fi
} | tr 'A-Z' 'a-z' | grep '^dm_' | sort -u >"$work/registered"
[ "$(wc -l <"$work/registered")" -ge 200 ] || fail "only $(wc -l <"$work/registered") registered names found"
missing=$(comm -23 "$work/registered" "$work/documented")
[ -z "$missing" ] || fail "registered but not in the reference: $(echo $missing)"
extra=$(comm -13 "$work/registered" "$work/documented")
[ -z "$extra" ] || fail "in the reference but not registered: $(echo $extra)"
# Every function has its description, signature and messages.
awk '/^### / { if (name != "" && !(sig && msg)) bad = bad " " name; name = $2; sig = 0; msg = 0; next }
     /^    DM_|^    CALL DM_/ { sig = 1 } /^Messages: / { msg = 1 }
     END { if (name != "" && !(sig && msg)) bad = bad " " name; if (bad != "") { print bad; exit 1 } }' "$ref" >"$work/bad" ||
  fail "without a signature or messages: $(cat "$work/bad")"
echo "sql_reference_test: $(wc -l <"$work/registered") functions, all in the reference"
