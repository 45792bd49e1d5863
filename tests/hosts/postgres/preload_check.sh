#!/usr/bin/env bash
# The module preloaded by the postmaster (shared_preload_libraries =
# 'qrxpg'), as installed to a prefix: the server starts with it, the
# postmaster has it mapped before any session, and new sessions, side by
# side and with parallel workers, score with the functions declared over
# it (the extension's script, the module named along dynamic_library_path).
#   preload_check.sh BUILD_DIR BINDIR SAMPLES
set -euo pipefail
build=$1 bindir=$2 samples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qrxpreload.XXXXXX")
user=$(id -un)
[ "$(id -u)" -ne 0 ] || user=postgres
as_user() { if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else "$@"; fi; }
trap 'as_user "$bindir/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() { printf 'preload_check: %s\n' "$*" >&2; [ ! -f "$work/log" ] || tail -5 "$work/log" >&2; exit 1; }

p=$work/prefix
cmake --install "$build" --prefix "$p" >/dev/null
cp "$samples/risk_tree.pmml" "$work/"
chmod 0755 "$work"
chmod -R a+rX "$p" "$work/risk_tree.pmml"
[ "$(id -u)" -ne 0 ] || chown "$user" "$work"
as_user "$bindir/initdb" -D "$work/data" --auth-local=trust --auth-host=reject >/dev/null
cat >>"$work/data/postgresql.conf" <<CONF
port = 5497
listen_addresses = ''
unix_socket_directories = '$work'
dynamic_library_path = '\$libdir:$p/lib/postgresql'
shared_preload_libraries = 'qrxpg'
jit = off
CONF
as_user env QRX_MX_FILE_DIR="$work/" QRX_MX_ERRORFILE="$work/messages.log" \
  "$bindir/pg_ctl" -D "$work/data" -l "$work/log" -w start >/dev/null || fail "the server does not start with the module preloaded"
sql() { as_user env PGHOST="$work" PGPORT=5497 "$bindir/psql" -X -q -A -t -v ON_ERROR_STOP=1 -d postgres "$@"; }

pid=$(head -n 1 "$work/data/postmaster.pid")
grep -q "$p/lib/postgresql/qrxpg.so" "/proc/$pid/maps" || fail "the postmaster has not loaded the module"
[ "$(sql -c "SHOW shared_preload_libraries")" = qrxpg ] || fail "the setting is not in force"
sed "s|MODULE_PATHNAME|qrxpg|g" "$p/share/postgresql/extension/qrxpg--1.0.sql" >"$work/script.sql"
chmod a+r "$work/script.sql"
sql -f "$work/script.sql" >/dev/null || fail "the functions cannot be declared"
sql -c "CREATE TABLE models AS SELECT DM_impClasFile('risk_tree.pmml') AS model" \
    -c "CREATE TABLE customers AS SELECT i AS id, 18 + i % 50 AS age, 10000 + (i % 7) * 5000 AS income FROM generate_series(1, 20000) AS i" \
    -c "ANALYZE customers" >/dev/null

# Expected per the tree: age < 30 "high"; else income < 20000 "high", else
# "low". Counted in SQL from the same rows, independently of the model.
expected=$(sql -c "SELECT count(*) FILTER (WHERE age < 30 OR income < 20000) FROM customers")
query="SELECT count(*) FILTER (WHERE DM_getPredClass(DM_applyClasModel(m.model, '<row><column name=\"age\">' || c.age || '</column><column name=\"income\">' || c.income || '</column></row>')) = 'high') FROM customers c, models m"
for i in 1 2 3 4; do
  sql -c "SET max_parallel_workers_per_gather = 2" -c "SET min_parallel_table_scan_size = 0" \
      -c "$query" >"$work/session.$i" 2>&1 &
done
wait
for i in 1 2 3 4; do
  [ "$(tail -n 1 "$work/session.$i")" = "$expected" ] || fail "session $i counted $(cat "$work/session.$i"), expected $expected"
done
plan=$(sql -c "SET max_parallel_workers_per_gather = 2" -c "SET min_parallel_table_scan_size = 0" \
         -c "EXPLAIN (COSTS OFF) $query")
# The join path hook, set when the postmaster loaded the module, offers the
# plan whose workers share out the customers (PostgreSQL's own would share
# out the one model row and rescan the customers).
grep -q 'Parallel Seq Scan on customers' <<<"$plan" || fail "not the hook's parallel plan: $plan"
grep -qi 'FATAL\|PANIC\|terminated by signal' "$work/log" && fail "the server log reports a failure"
echo "preload_check: 1 passed, 0 failed"
