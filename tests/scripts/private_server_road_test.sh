#!/usr/bin/env bash
# hosts/README.md's road to a PostgreSQL server of one's own, run as written:
# the block after "Then, from the clone's folder" runs in bash with -e, as an
# unprivileged user (the "postgres" system user when the test runs as root)
# whose home directory is new, over the system installed into that home as
# the block before it installs it, from a folder that has the clone's
# samples. Its output must show each step's result.
#   private_server_road_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qrxroad.XXXXXX")
home=$work/home
user=$(id -un)
[ "$(id -u)" -ne 0 ] || user=postgres
stop() {
  if [ -f "$home/pgdata/postmaster.pid" ]; then
    run_as /usr/lib/postgresql/15/bin/pg_ctl -D "$home/pgdata" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
run_as() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
  else
    env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
  fi
}
trap stop EXIT
fail() { printf 'private_server_road_test: %s\n' "$*" >&2; exit 1; }

mkdir -p "$home" "$work/clone"
cp -R "$src/samples" "$work/clone/"
awk 'found && /^    / { inblock = 1; print substr($0, 5); next }
     found && inblock && !/^$/ { exit }
     /^Then, from the clone.s folder/ { found = 1 }' "$src/hosts/README.md" >"$work/road.sh"
[ "$(wc -l <"$work/road.sh")" -ge 20 ] || fail "the road is not in hosts/README.md: $(cat "$work/road.sh")"
# The block before it, with the build tree of this test.
cmake --install "$build" --prefix "$home/opt/velmora" >/dev/null
chmod 0755 "$work"
[ "$(id -u)" -ne 0 ] || chown -R "$user" "$home" "$work/clone"
chmod -R a+rX "$work/clone" "$work/road.sh"

rc=0
run_as bash -c 'cd "$1" && set -euo pipefail && . "$2"' road "$work/clone" "$work/road.sh" \
  >"$work/out" 2>"$work/err" </dev/null || rc=$?
[ "$rc" -eq 0 ] || fail "the road stopped with status $rc: $(tail -20 "$work/err") $(tail -5 "$work/out")"

out=$(cat "$work/out")
expect() { grep -qE "$1" <<<"$out" || fail "no '$1' in the output: $out"; }
expect 'successfully enabled for VL Modeling and VL Scoring in "fenced" mode'
expect 'is enabled for VL Modeling and VL Scoring'
# The scoring of age 35 and income 42000 (the tree's "low" leaf), the
# scoring role's age 25 ("high", 30 of 40) and the sample job's first
# customer (age 25, income 15000: "high" at 0.75, 100 + 62.5 + 150 spent).
expect '^ low$'
expect '^ high$'
expect '^ +1 \| high +\| +0\.750 \| +312\.50$'
# Resulttable: one row per customer of the sample table (seven), the
# first "high" with 0.75, the last (no age: the root) "low" with 0.55.
expect '^ +1 \| high +\| +0\.75$'
expect '^ +7 \| low +\| +0\.55$'
expect '^\(7 rows\)$'
expect 'was successfully disabled'
# The first run's two drops fail, and only those.
[ "$(grep -c 'ERROR' "$work/err")" -eq 2 ] || fail "not the two drops' errors: $(cat "$work/err")"
echo "private_server_road_test: the road of hosts/README.md ran as written"
