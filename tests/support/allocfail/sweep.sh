#!/usr/bin/env bash
# Allocation-failure sweeps (qrx_alloc_sweep) over the roads that must end
# every failed allocation in a clean error or the right result:
#   (a) SQLite: imports and scoring of every model kind (tests/sql/apply_*,
#       the V6 file imports, import and export), the model cache, the
#       getters, the inspection functions and the record texts, and a
#       model text large enough for mapped pages (large_text.sql here);
#       a:sqlite:traced:NAME with a trace callback of the program's on the
#       connection, as an application may set its own
#   (b) PostgreSQL: scoring queries in a backend that preloads the injector,
#       and the exit of a backend after them (b:postgres:exit:NAME: the
#       allocation that fails is one of the exit's);
#       in a build with -DQRX_LSAN=ON the server, which is not instrumented,
#       preloads LeakSanitizer's runtime after the injector, each backend
#       checks for leaks at its exit (lsan-postgres.supp: what the server
#       loses of its own) and a backend that leaked makes its point a leak.
#       An ASan build cannot run this road: the server hangs with that
#       runtime preloaded
#   (c) SQLite: the modeling functions
#   (d) the V6 converter programs and the Java scoring class
#
#   sweep.sh BUILD [--points N] [--pg-points N] [--jobs N] [--no-postgres]
#            [--only a|b|c|d] [--piece NAME] [--skip NAME] [--point N]
#            [--outcomes DIR]
# BUILD is the build folder. Without --points every point of every road is
# tried (the full sweep); with it, N points spread over each piece of work
# (CTest runs a sample); --pg-points N takes another N for each piece of
# road (b), whose points run one after the other (a session each). One line
# per piece of work; exit status 1 when any
# point ended otherwise. --piece runs only the piece of that name (as the
# report line names it; given again, those pieces), --skip leaves it out,
# --point runs only that point with its whole report (QRX_ALLOCFAIL_STACK=1
# adds the failing stack), --outcomes writes every point's outcome into DIR,
# a file per piece (and for road (b) the backends' leak reports, NAME.leaks).
# In a build with -DQRX_LSAN=ON (or an ASan build, some eight times slower,
# but for road (b)) every point is also checked for leaks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "$1" && pwd); shift
# Which points a sample hits follows the allocation counts, and those follow
# the lengths of the paths and the environment the work sees. So the work
# runs in a fixed environment, from a folder whose path has a fixed length,
# on a copy of the samples there: a checkout at any path counts the same.
if [ -z "${QRX_SWEEP_STAGED:-}" ]; then
  exec env -i QRX_SWEEP_STAGED=1 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/tmp \
    ${QRX_PGBIN:+QRX_PGBIN=$QRX_PGBIN} ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
    ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
    ${QRX_ALLOCFAIL_STACK:+QRX_ALLOCFAIL_STACK=$QRX_ALLOCFAIL_STACK} "$here/sweep.sh" "$build" "$@"
fi
points=all pgpoints="" jobs=$(nproc) postgres=yes only="" outcomes="" pieces="" skipped="" point=""
while [ $# -gt 0 ]; do
  case "$1" in
    --points) points=$2; shift 2 ;;
    --pg-points) pgpoints=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-postgres) postgres=no; shift ;;
    --only) only=$2; shift 2 ;;
    --piece) pieces+=" $2 "; shift 2 ;;
    --skip) skipped+=" $2 "; shift 2 ;;
    --point) point=$2; shift 2 ;;
    --outcomes) mkdir -p "$2"; outcomes=$(cd "$2" && pwd); shift 2 ;;
    *) echo "sweep.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
sql=$root/tests/sql
work=$(mktemp -d /tmp/qrxsweep.XXXXXXXX)
chmod 0711 "$work"  # the PostgreSQL server's user makes its folder below
trap 'rm -rf "$work"' EXIT
cp -r "$root/samples" "$work/samples"
ln -s "$build" "$work/build"
cd "$work"
build=$work/build
sweep=$build/tests/support/allocfail/qrx_alloc_sweep
preload=$build/tests/support/allocfail/libqrxallocfail.so
export TMPDIR=$work QRX_MX_FILE_DIR=$work/samples/
# An instrumented program loads the injector after its sanitizer runtime;
# leaks are looked for with the project's suppressions and the injector's,
# and a leak report ends it with its own status (the driver's leak outcome).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:verify_asan_link_order=0:exitcode=23
cat "$root/tests/lsan.supp" "$here/lsan.supp" >"$work/lsan.supp"
export LSAN_OPTIONS=suppressions=$work/lsan.supp
failed=0
# run MODE A B NAME [options] [-- COMMAND...]
run() {
  chosen "$4" || return 0
  "$sweep" "$1" "$2" "$3" --name "$4" --points "$points" --jobs "$jobs" --timeout 60 $(listing "$4") \
    ${point:+--only "$point"} "${@:5}" </dev/null || failed=1
}
# listing NAME: the option that writes the outcome of every point of NAME.
listing() { [ -z "$outcomes" ] || echo "--outcomes $outcomes/$1"; }
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }
# chosen NAME: the piece is to run (--piece, --skip).
chosen() { { [ -z "$pieces" ] || [[ "$pieces" == *" $1 "* ]]; } && [[ "$skipped" != *" $1 "* ]]; }

if want a; then
  for f in "$sql"/apply_*.sql "$sql"/import_v6_files.sql "$sql"/import_export.sql "$sql"/cache.sql \
      "$sql"/getters.sql "$sql"/inspect.sql "$sql"/rec2xml.sql "$sql"/record_text.sql "$sql"/scoring_forms.sql \
      "$here"/large_text.sql; do
    run sqlite "$f" "${f%.sql}.expected" "a:sqlite:$(basename "$f" .sql)"
  done
  for f in apply_risk_tree_customers apply_repeated_getters; do
    run sqlite "$sql/$f.sql" "$sql/$f.expected" "a:sqlite:traced:$f" --app-trace
  done
fi
if want c; then
  for f in "$sql"/modeling_documents.sql "$sql"/modeling_settings.sql "$sql"/modeling_text_characters.sql \
      "$sql"/modeling_values.sql; do
    run sqlite "$f" "${f%.sql}.expected" "c:modeling:$(basename "$f" .sql)"
  done
fi
if want d; then
  conv=$build/tools/converters
  while read -r program input; do
    run program 0 - "d:$program" --preload "$preload" -- "$conv/$program" "$work/samples/v6/$input" @OUT@
  done <<'LIST'
qrxTreeClassConvert tree_class.res
qrxNeuClaConvert neural_class.res
qrxNeuCluConvert neural_clusters.res
qrxNeuPreConvert neural_predict.res
qrxRegConvert linreg.res
qrxDemoCluConvert demo_clusters.res
qrxRBFConvert rbf.res
qrxAssocConvert basket.res
LIST
  # The Java scoring class in a virtual machine, which is not under test:
  # only the scoring library's allocations on the calling thread count.
  jar=$build/tests/support/allocfail/qrxallocsweep.jar
  if [ -f "$jar" ]; then
    QRX_ALLOCFAIL_WITHIN=libqrxxjif.so:libjvm.so run program 0 - "d:java" --preload "$preload" -- \
      java -Xshare:auto -XX:+UseSerialGC -XX:TieredStopAtLevel=1 -XX:-UsePerfData -XX:-CreateCoredumpOnCrash \
      -XX:ErrorFile="$work/hs_err_%p.log" -Djava.library.path="$build/frontends/small:${jar%/*}" \
      -cp "$build/frontends/small/qrxscore.jar:$jar" QRXAllocSweepJava "$work/samples"
  fi
fi
if want b && [ "$postgres" = yes ]; then
  databases=""
  # NAME runs the piece b:postgres:NAME, exit:NAME its backends' exits.
  for f in apply_tree apply_regression exit:apply_tree exit:apply_regression; do
    chosen "b:postgres:$f" || continue
    databases+=" $f"
    sed -E 's/\bBLOB\b/bytea/g' "$sql/${f#exit:}.sql" >"$work/${f#exit:}.sql"
  done
  module=$build/hosts/postgres/qrxpg.so
  # AddressSanitizer's runtime preloaded into the server, which is not
  # instrumented, hangs it at its start (on the C library's lock of message
  # catalogs).
  if [ -n "$databases" ] && ldd "$module" | grep -q '^[[:space:]]*libasan\.so'; then
    echo "b:postgres: not run: the server cannot take AddressSanitizer's runtime; sweep road (b) in a build with -DQRX_LSAN=ON" >&2
    databases="" failed=1
  fi
fi
if want b && [ "$postgres" = yes ] && [ -n "$databases" ]; then
  server=(--preload "$preload")
  # An extension built with LeakSanitizer needs its runtime preloaded into
  # the server too, after the injector, whose allocator comes first and
  # forwards to the runtime's.
  runtime=$(ldd "$module" | awk '$1 ~ /^liblsan\.so/ { print $3 }')
  if [ -n "$runtime" ]; then
    mkdir -m 0777 "$work/leaks"
    cat "$work/lsan.supp" "$here/lsan-postgres.supp" >"$work/lsan-postgres.supp"
    # Each backend checks for leaks at its exit and writes a report into
    # leaks/ (the driver's leak outcome for the point). The exit keeps its
    # status, so that a leak does not make the server restart its sessions;
    # a crash stays a crash (the runtime's report of the signal aborts).
    # Stacks are unwound from the unwind tables: the server keeps no frame
    # pointers.
    server+=(--preload "$runtime" --env "LSAN_OPTIONS=$LSAN_OPTIONS:suppressions=$work/lsan-postgres.supp:log_path=$work/leaks/leak:exitcode=0:abort_on_error=1:fast_unwind_on_malloc=0:print_suppressions=0")
    export QRX_SWEEP_PG_LEAKS=$work/leaks/leak
  fi
  "$root/scripts/pgtest-server.sh" run --module "$module" --script "$build/hosts/postgres/qrxpg--1.0.sql" \
      --module "$build/tests/support/allocfail/qrxallocfail_pg.so" --script "$here/allocfail_pg.sql" \
      --files "$work/samples" "${server[@]}" -- \
    bash -c 'rc=0; psql=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}/psql
             for f in $5; do
               d=${f#exit:} atexit=""; [ "$d" = "$f" ] || atexit=yes
               "$psql" -X -q -d postgres -c "CREATE DATABASE ${atexit:+exit_}$d TEMPLATE qrxtest" || exit 1
               PGDATABASE=${atexit:+exit_}$d "$0" pg "$1/$d.sql" "$2/$d.expected" --name "b:postgres:$f" --points "$3" \
                 --timeout 60 ${4:+--outcomes "$4/b:postgres:$f"} ${6:+--only "$6"} ${atexit:+--at-exit} || rc=1
             done; exit $rc' "$sweep" "$work" "$sql" "${pgpoints:-$points}" "$outcomes" "$databases" "$point" || failed=1
fi
exit $failed
