#!/usr/bin/env bash
# V6 file imports with the temporary directory full: every converter's write
# failure is the import's error (none commits a NULL model), the temporary
# files are gone afterwards, and the same imports work once there is room.
# The full directory is a small tmpfs in a mount namespace of the test's own.
#   full_tmpdir_test.sh sqlite QRXSQL SAMPLES
#   full_tmpdir_test.sh postgres PGTEST_SERVER MODULE EXTENSION_SQL SAMPLES
# Run by root it must run (a mount that fails is a failure); another user
# runs the SQLite case in a user namespace where the system allows one, and
# skips (77) otherwise.
set -euo pipefail
fail() { printf 'full_tmpdir_test: %s\n' "$*" >&2; exit 1; }

if [ -z "${QRX_FULL_TMPDIR_NS:-}" ]; then
  export QRX_FULL_TMPDIR_NS=1
  if [ "$(id -u)" -eq 0 ]; then exec unshare -m --propagation private bash "$0" "$@"; fi
  if [ "$1" = sqlite ] && unshare -r -m true 2>/dev/null; then
    exec unshare -r -m --propagation private bash "$0" "$@"
  fi
  echo "full_tmpdir_test not run: mounting a small file system needs root"
  exit 77
fi

# FUNCTION FILE MESSAGE: the converters' messages for a file they cannot write.
cases=(
  "DM_impClusFile v6/demo_clusters.res 2023"
  "DM_impClusFile v6/neural_clusters.res 2023"
  "DM_impClasFile v6/neural_class.res 2023"
  "DM_impRegFile v6/rbf.res 2023"
  "DM_impRegFile v6/neural_predict.res 2023"
  "DM_impClasFile v6/tree_class.res 8402"
  "DM_impRegFile v6/linreg.res 7502"
  "DM_impRuleFile v6/basket.res 8118"
)

work=$(mktemp -d)
full=$work/full
mkdir "$full"
cleanup() {
  umount -l "$full" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# mount_full DIR [OWNER]: a tmpfs on DIR with no block left.
mount_full() {
  local options=size=16k,mode=0700
  [ -z "${2:-}" ] || options+=,uid=$(id -u "$2")
  mount -t tmpfs -o "$options" tmpfs "$1" || fail "cannot mount a tmpfs on $1"
  dd if=/dev/zero of="$1/fill" bs=1k 2>/dev/null && fail "$1 did not fill up"
  if echo x >"$1/probe" 2>/dev/null && [ -s "$1/probe" ]; then fail "$1 still takes data"; fi
  rm -f "$1/probe"
}

# run_sql SQL: runs one statement, its standard output in $work/out, its
# standard error in $work/err; the status is the client's.
mode=$1
case "$mode" in
  sqlite)
    qrxsql=$2 samples=$3
    blob=BLOB
    db=$work/models.db
    run_sql() { QRX_MX_FILE_DIR=$samples/ TMPDIR=$full "$qrxsql" -list "$db" <<<"$1" >"$work/out" 2>"$work/err"; }
    ;;
  postgres)
    # Inside the test server's run: the server's own TMPDIR is the full one.
    if [ -z "${QRXPG_DIR:-}" ]; then
      server=$2 module=$3 script=$4 samples=$5
      exec "$server" run --module "$module" --script "$script" --files "$samples" -- bash "$0" "$@"
    fi
    full=$QRXPG_DIR/tmp
    blob=bytea
    psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
    run_sql() { "$psql" -X -q -A -t -v ON_ERROR_STOP=1 -c "$1" >"$work/out" 2>"$work/err"; }
    server_user=$PGUSER
    ;;
  *) fail "unknown mode $mode" ;;
esac

run_sql "CREATE TABLE models (name VARCHAR(40), model $blob)" || fail "no table: $(cat "$work/err")"
mount_full "$full" "${server_user:-}"

for c in "${cases[@]}"; do
  read -r function file message <<<"$c"
  if run_sql "INSERT INTO models VALUES ('$file', $function('$file'))"; then
    fail "$function('$file') with the temporary directory full succeeded: $(cat "$work/out")"
  fi
  grep -q "E $message" "$work/err" || fail "$function('$file'): not E $message: $(cat "$work/err")"
  if [ "$message" = 2023 ] && ! grep -Eq "E 2023: The result file $full/QRX[^ ]* cannot be written\." "$work/err"; then
    fail "$function('$file'): the message does not name the temporary file: $(cat "$work/err")"
  fi
done
run_sql "SELECT COUNT(*) FROM models" || fail "no count: $(cat "$work/err")"
[ "$(cat "$work/out")" = 0 ] || fail "models were stored: $(cat "$work/out")"
left=$(find "$full" -name 'QRX*' ! -name 'qrxMx*' | head -n 5)
[ -z "$left" ] || fail "temporary files left behind: $left"

# With room again the same imports store their models.
rm -f "$full/fill"
for c in "${cases[@]}"; do
  read -r function file message <<<"$c"
  run_sql "INSERT INTO models VALUES ('$file', $function('$file'))" ||
    fail "$function('$file') with room: $(cat "$work/err")"
done
run_sql "SELECT COUNT(*) FROM models WHERE model IS NOT NULL" || fail "no count: $(cat "$work/err")"
[ "$(cat "$work/out")" = ${#cases[@]} ] || fail "not every model was stored with room: $(cat "$work/out")"
echo "full_tmpdir_test ($mode): ${#cases[@]} imports refused on a full temporary directory and stored with room"
