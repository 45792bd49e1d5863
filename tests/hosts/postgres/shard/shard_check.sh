#!/usr/bin/env bash
# A table sharded over two servers is scored where its rows live: three
# throw-away servers (scripts/pgtest-server.sh), a coordinator and two
# shards, each with the extension as `cmake --install` leaves it (CREATE
# EXTENSION, so that postgres_fdw may ship its immutable functions). On the
# coordinator customers_sharded is partitioned by id into postgres_fdw
# foreign tables on the shards (extensions 'qrxpg', async_capable 'true'),
# and customers holds the same rows on the coordinator alone.
#
# EXPLAIN (VERBOSE) must show the apply call in the Remote SQL of each
# partition, with Async Foreign Scans, for a filter on the predicted class,
# a count per predicted class and an UPDATE (a direct modification on each
# shard); the classes the shards compute must equal, row by row, those the
# coordinator computes alone.
#
# PostgreSQL 15's postgres_fdw sends a function with text inputs only when
# their collation comes from a column of the foreign table, so the record
# text is a column of each shard's table (generated from the row) and not
# built in the query. It pushes an aggregate down only for a whole foreign
# table (no partial aggregates), so the count per class is the union of one
# aggregate per partition.
#   shard_check.sh BUILD_DIR BINDIR [ROWS]
set -euo pipefail
build=$1 bindir=$2 rows=${3:-200000}
. "$(dirname "$0")/shard_setup.sh"

model="(SELECT model FROM models WHERE name = 'risk')"
class="DM_getPredClass(DM_applyClasModel($model, record))"
filter="SELECT id FROM %s WHERE $class = 'high'"
count="SELECT risk, sum(n) FROM (SELECT $class AS risk, count(*) AS n FROM %s_1 GROUP BY 1
  UNION ALL SELECT $class, count(*) FROM %s_2 GROUP BY 1) AS s GROUP BY risk"
update="UPDATE %s SET risk = $class"
local_count="SELECT $class AS risk, count(*) FROM customers GROUP BY 1"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# expect_plan NAME QUERY PATTERN COUNT: PATTERN (grep -E) on COUNT lines of
# the plan.
expect_plan() {
  local plan n
  plan=$(on coordinator -c "SET enable_partitionwise_aggregate = on" \
            -c "EXPLAIN (VERBOSE, COSTS OFF) $2")
  n=$(grep -Ec -- "$3" <<<"$plan" || true)
  [ "$n" -eq "$4" ] || fail "$1: $4 plan lines match '$3', not $n:"$'\n'"$plan"
}
remote="public\.dm_getpredclass\(public\.dm_applyclasmodel\(\\\$1::bytea, record\)\)"
sharded_filter=$(printf "$filter" customers_sharded)
sharded_count=$(printf "$count" customers_sharded customers_sharded)
sharded_update=$(printf "$update" customers_sharded)
expect_plan filter "$sharded_filter" "Async Foreign Scan on public\.customers_sharded_[12]$" 2
expect_plan filter "$sharded_filter" \
  "Remote SQL: SELECT id FROM public\.customers_[12] WHERE \(\($remote = 'high'::text\)\)$" 2
expect_plan count "$sharded_count" "Async Foreign Scan$" 2
expect_plan count "$sharded_count" \
  "Remote SQL: SELECT $remote, count\(\*\) FROM public\.customers_[12] GROUP BY 1$" 2
expect_plan update "$sharded_update" \
  "Remote SQL: UPDATE public\.customers_[12] SET risk = $remote$" 2

# The results, sharded and on one server.
on coordinator -c "$sharded_update" -c "$(printf "$update" customers)"
check() {
  local got
  got=$(on coordinator -c "$2")
  [ "$got" = "$3" ] || fail "$1: got '$got', expected '$3'"
}
check "every row scored" "SELECT count(*) FROM customers_sharded WHERE risk IS NOT NULL" "$rows"
check "row by row" "SELECT count(*) FROM customers_sharded s FULL JOIN customers c USING (id)
                    WHERE s.risk IS DISTINCT FROM c.risk" 0
check "both classes" "SELECT string_agg(DISTINCT risk, ',' ORDER BY risk) FROM customers" "high,low"
check "filter" "SELECT count(*) FROM (($sharded_filter) EXCEPT ALL
                  ($(printf "$filter" customers))) d" 0
check "filter size" "SELECT count(*) = (SELECT count(*) FROM customers WHERE risk = 'high')
                     FROM ($sharded_filter) f" t
check "count" "SELECT count(*) FROM (($sharded_count) EXCEPT ALL ($local_count)) d" 0
check "count total" "SELECT sum(sum) FROM ($sharded_count) c" "$rows"

stop_servers || fail "the servers left sanitizer reports"
if [ "$failures" -ne 0 ]; then
  echo "shard_check: $failures failed"
  exit 1
fi
echo "shard_check: passed"
