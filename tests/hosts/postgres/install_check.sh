#!/usr/bin/env bash
# The extension as installed into the server's own directories (`cmake
# --install build --component qrxpg-server`) in a staging directory,
# then CREATE EXTENSION on a throw-away server (scripts/pgtest-server.sh)
# that sees only the staged files: its programs are copies in the staging
# tree, so its $libdir and extension directory are the staged ones, and no
# library path points into the build tree.
#   install_check.sh BUILD_DIR BINDIR
set -euo pipefail
build=$1 bindir=$2
pkglibdir=$("$bindir/pg_config" --pkglibdir)
sharedir=$("$bindir/pg_config" --sharedir)
root=$(cd "$(dirname "$0")/../../.." && pwd)
stage=$build/pg-install-stage
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --component qrxpg-server >/dev/null

# The server finds $libdir and its share directory from where its program
# lies: postgres and pg_ctl are copied, the other programs only linked (the
# data directory is made by the system's initdb).
mkdir -p "$stage$bindir"
for p in "$bindir"/*; do
  case "$(basename "$p")" in
    postgres | pg_ctl) cp "$p" "$stage$bindir/" ;;
    *) ln -s "$p" "$stage$bindir/" ;;
  esac
done
mkdir -p "$stage$sharedir"
cp -Rn "$sharedir/." "$stage$sharedir/"
chmod -R a+rX "$stage"
# The server runs as the postgres user when started by root: a build tree it
# cannot reach is staged again in a directory of its own.
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -r "$stage$bindir/postgres"; then
  copy=$(mktemp -d "${TMPDIR:-/tmp}/qrxpg-stage.XXXXXX")
  trap 'rm -rf "$copy"' EXIT
  chmod 0755 "$copy"
  cp -a "$stage/." "$copy/"
  rm -rf "$stage"
  stage=$copy
fi

out=$(env -u LD_LIBRARY_PATH QRX_PGBIN="$stage$bindir" "$root/scripts/pgtest-server.sh" run -- \
  sh -c 'psql -X -q -A -t -v ON_ERROR_STOP=1 -c "CREATE EXTENSION qrxpg" \
           -c "SELECT DM_getPredClass('"'"'<ClassId>yes</ClassId>'"'"')" \
           -c "SELECT setting FROM pg_config WHERE name = '"'"'PKGLIBDIR'"'"'"' 2>&1) || {
  echo "$out"; echo "install_check: CREATE EXTENSION failed"; exit 1; }
expected=$(printf 'yes\n%s' "$stage$pkglibdir")
if [ "$out" != "$expected" ]; then
  printf 'install_check: got\n%s\nexpected\n%s\n' "$out" "$expected"
  exit 1
fi
rm -rf "$stage"
echo "install_check: 1 passed, 0 failed"
