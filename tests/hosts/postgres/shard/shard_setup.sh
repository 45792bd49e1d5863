# shellcheck shell=bash
# Three throw-away servers (scripts/pgtest-server.sh), a coordinator and two
# shards, each with the extension as `cmake --install` leaves it (CREATE
# EXTENSION, so that postgres_fdw may ship its immutable functions). On the
# coordinator customers_sharded is partitioned by id into postgres_fdw
# foreign tables on the shards (extensions 'qrxpg', async_capable 'true'),
# and customers holds the same rows on the coordinator alone; models holds
# the sample tree as 'risk'.
#
# Sourced with build (the build tree), bindir (the server programs) and rows
# set; shard_cpus, when set, holds three CPU lists (coordinator, shard1,
# shard2) that keep the servers on processors of their own. Defines
# `on SERVER psql-ARGS...` and `stop_servers` (which fails when a server
# leaves sanitizer reports), and stops the servers when the shell exits.
pkglibdir=$("$bindir/pg_config" --pkglibdir)
sharedir=$("$bindir/pg_config" --sharedir)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
stage=$build/pg-shard-stage.$$
work=$(mktemp -d "${TMPDIR:-/tmp}/qrxshard.XXXXXX")
stop_servers() {
  local s rc=0
  for s in "$work"/*.env; do
    [ ! -e "$s" ] || "$root/scripts/pgtest-server.sh" stop "$s" || rc=1
  done
  return $rc
}
trap 'stop_servers || true; rm -rf "$work" "$stage"' EXIT

# The staged server of install_check.sh, with the system's own modules
# (postgres_fdw) beside the extension.
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --component qrxpg-server >/dev/null
mkdir -p "$stage$bindir" "$stage$sharedir" "$stage$pkglibdir"
for p in "$bindir"/*; do
  case "$(basename "$p")" in
    postgres | pg_ctl) cp "$p" "$stage$bindir/" ;;
    *) ln -s "$p" "$stage$bindir/" ;;
  esac
done
cp -Rn "$sharedir/." "$stage$sharedir/"
cp -Rn "$pkglibdir/." "$stage$pkglibdir/"
chmod -R a+rX "$stage"
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -r "$stage$bindir/postgres"; then
  copy=$(mktemp -d "${TMPDIR:-/tmp}/qrxpg-stage.XXXXXX")
  chmod 0755 "$copy"
  cp -a "$stage/." "$copy/"
  rm -rf "$stage"
  stage=$copy
fi
export QRX_PGBIN=$stage$bindir
unset LD_LIBRARY_PATH

servers=(coordinator shard1 shard2)
for k in 0 1 2; do
  s=${servers[$k]}
  options=(--watch $$)
  [ "$s" != coordinator ] || options+=(--files "$root/samples")
  [ -z "${shard_cpus[$k]:-}" ] || options+=(--cpus "${shard_cpus[$k]}")
  "$root/scripts/pgtest-server.sh" start "$work/$s.env" "${options[@]}"
done
# on SERVER psql-ARGS...
on() {
  local s=$1; shift
  (set -a; . "$work/$s.env"; set +a
   "$QRX_PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 "$@")
}
socket() { (. "$work/$1.env"; echo "$PGHOST"); }
user=$( (. "$work/coordinator.env"; echo "$PGUSER") )
half=$((rows / 2))

# The same rows on the shards (ids 1..half and half+1..rows) and on the
# coordinator; ages and incomes spread over every branch of the tree.
columns="id bigint PRIMARY KEY, age integer, income integer, risk text,
  record text GENERATED ALWAYS AS ('<row><column name=\"age\">' || age::text ||
  '</column><column name=\"income\">' || income::text || '</column></row>') STORED"
rowsql() {
  echo "INSERT INTO $1 SELECT i, 18 + (i * 7919) % 60, (i * 104729) % 60000, NULL
        FROM generate_series($2::bigint, $3) AS i;"
}
for k in 1 2; do
  lo=$(( (k - 1) * half + 1 )) hi=$(( k == 1 ? half : rows ))
  on shard$k <<EOF
CREATE EXTENSION qrxpg;
CREATE TABLE customers_$k ($columns);
$(rowsql customers_$k $lo $hi)
ANALYZE customers_$k;
EOF
done
on coordinator <<EOF
CREATE EXTENSION qrxpg;
CREATE EXTENSION postgres_fdw;
CREATE TABLE models (name text PRIMARY KEY, model bytea);
INSERT INTO models VALUES ('risk', DM_impClasFile('risk_tree.pmml'));
CREATE TABLE customers ($columns);
$(rowsql customers 1 "$rows")
ANALYZE customers;
CREATE TABLE customers_sharded (id bigint, age integer, income integer, risk text, record text)
  PARTITION BY RANGE (id);
CREATE SERVER shard1 FOREIGN DATA WRAPPER postgres_fdw
  OPTIONS (host '$(socket shard1)', port '5432', dbname 'qrxtest', extensions 'qrxpg',
           async_capable 'true', use_remote_estimate 'true');
CREATE SERVER shard2 FOREIGN DATA WRAPPER postgres_fdw
  OPTIONS (host '$(socket shard2)', port '5432', dbname 'qrxtest', extensions 'qrxpg',
           async_capable 'true', use_remote_estimate 'true');
CREATE USER MAPPING FOR CURRENT_USER SERVER shard1 OPTIONS (user '$user');
CREATE USER MAPPING FOR CURRENT_USER SERVER shard2 OPTIONS (user '$user');
CREATE FOREIGN TABLE customers_sharded_1 PARTITION OF customers_sharded
  FOR VALUES FROM (1) TO ($((half + 1))) SERVER shard1 OPTIONS (table_name 'customers_1');
CREATE FOREIGN TABLE customers_sharded_2 PARTITION OF customers_sharded
  FOR VALUES FROM ($((half + 1))) TO (MAXVALUE) SERVER shard2 OPTIONS (table_name 'customers_2');
ANALYZE customers_sharded;
EOF
