#!/usr/bin/env bash
# A throw-away PostgreSQL server for tests and benchmarks: its own data
# directory under a new temporary directory, reachable only through a Unix
# socket in that directory (mode 0700), run as an unprivileged user (the
# "postgres" system user when started by root), removed when it stops.
#
#   pgtest-server.sh start STATE [--module LIB [--script SQL]]... [--files DIR] [--watch PID]
#                          [--cpus LIST] [--preload LIB]... [--env NAME=VALUE]...
#   pgtest-server.sh stop STATE
#   pgtest-server.sh run [--module LIB] [--script SQL] [--files DIR] -- COMMAND [ARG...]
#
# start writes STATE, a file of NAME=VALUE lines for the clients (PGHOST,
# PGPORT, PGUSER, PGDATABASE) that a shell can source. --module copies the
# library, and the libraries it loads from outside the system directories,
# into the server's directory, so that the server user can read them
# wherever the build tree is. --script runs an SQL script in the test
# database with MODULE_PATHNAME replaced by the path of the copy of the
# library named before it.
# --files copies DIR into the server's directory and names the copy the
# import directory of the scoring functions (QRX_MX_FILE_DIR). A
# watchdog stops the server when the process PID (by default the caller)
# ends without stopping it. The server's TMPDIR is a directory of its own.
# --cpus keeps the server and every backend it starts on the CPUs of LIST
# (as taskset -c takes it), so that servers measured side by side do not
# share processors.
# --preload copies LIB into the server's directory and preloads it into the
# server and every backend (LD_PRELOAD), as a test's allocator does; given
# again, the libraries in that order (a library of the system's directories
# is preloaded from there, as a sanitizer's runtime). --env puts NAME=VALUE
# into the server's environment (a sanitizer's options).
# run starts a server, runs COMMAND with the
# client variables set, and stops the server however COMMAND ends; its exit
# status is COMMAND's.
#
# QRXPG_SANITIZER_PRELOAD, a list of libraries separated by colons, is for a
# module built with AddressSanitizer: every server started then preloads
# them (before those of --preload; the runtime first), and AddressSanitizer
# checks no leaks (the server leaves its memory to the exit), stops the
# process at its first report and writes every report into the server's
# directory (options given with --env still win). UndefinedBehaviorSanitizer
# reports into the server's log: its runtime starts in a backend, when the
# server has already written over the environment it was started with (its
# process titles), so it does not see its options. stop prints the reports
# of both and fails when there is one; so does run, whatever COMMAND's
# status was.
#
# Exit status 77: there is no PostgreSQL server program on this machine.
set -euo pipefail

PGBIN=${QRX_PGBIN:-/usr/lib/postgresql/15/bin}
DATABASE=qrxtest

fail() { echo "pgtest-server: $*" >&2; exit 1; }

# as_server COMMAND...: runs a command as the server's user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$SERVER_USER" -- "$@"
  else
    "$@"
  fi
}

server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    getent passwd postgres >/dev/null || fail "running as root needs the postgres system user"
    echo postgres
  else
    id -un
  fi
}

# copy_module LIB DIR: LIB and the libraries it needs from outside the
# system's library directories.
copy_module() {
  local lib=$1 dir=$2 dep
  cp "$lib" "$dir/"
  for dep in $(ldd "$lib" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
    case "$dep" in
      /lib/*|/lib64/*|/usr/*) ;;
      *) cp "$dep" "$dir/" ;;
    esac
  done
  chmod -R a+rX "$dir"
}

start() {
  local state=$1; shift
  local module="" files="" watch=$PPID cpus="" m s p
  local modules=() scripts=() preloads=() environment=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --module) module=$2; modules+=("$2"); shift 2 ;;
      --script)
        [ -n "$module" ] || fail "--script needs a --module before it"
        scripts+=("$2|$module"); shift 2 ;;
      --files) files=$2; shift 2 ;;
      --watch) watch=$2; shift 2 ;;
      --cpus) cpus=$2; shift 2 ;;
      --preload) preloads+=("$2"); shift 2 ;;
      --env) environment+=("$2"); shift 2 ;;
      *) fail "unknown option $1" ;;
    esac
  done
  if [ ! -x "$PGBIN/initdb" ] || [ ! -x "$PGBIN/pg_ctl" ]; then
    echo "pgtest-server: no PostgreSQL server programs in $PGBIN" >&2
    exit 77
  fi
  for m in "${modules[@]}" "${preloads[@]}"; do [ -r "$m" ] || fail "cannot read $m"; done
  for s in "${scripts[@]}"; do [ -r "${s%%|*}" ] || fail "cannot read ${s%%|*}"; done
  [ -z "$files" ] || [ -d "$files" ] || fail "no directory $files"
  local runtimes=()
  [ -z "${QRXPG_SANITIZER_PRELOAD:-}" ] || IFS=: read -r -a runtimes <<<"$QRXPG_SANITIZER_PRELOAD"
  for p in "${runtimes[@]}"; do [ -r "$p" ] || fail "cannot read $p"; done
  [ ! -e "$state" ] || stop "$state" || true

  SERVER_USER=$(server_user)
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/qrxpg.XXXXXX")
  chmod 0711 "$dir"
  mkdir -m 0700 "$dir/sock"
  mkdir -m 0755 "$dir/lib"
  mkdir -m 0700 "$dir/tmp"
  [ "$(id -u)" -ne 0 ] || chown "$SERVER_USER" "$dir" "$dir/sock" "$dir/tmp"
  # Written first, so that stop can clean up after a start that failed.
  printf 'QRXPG_DIR=%s\nPGHOST=%s\nPGPORT=5432\nPGUSER=%s\nPGDATABASE=%s\n' \
    "$dir" "$dir/sock" "$SERVER_USER" "$DATABASE" >"$state"
  if [ "${#runtimes[@]}" -gt 0 ]; then
    preloads=("${runtimes[@]}" "${preloads[@]}")
    mkdir -m 0700 "$dir/reports"
    [ "$(id -u)" -ne 0 ] || chown "$SERVER_USER" "$dir/reports"
    environment=("ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=0:log_path=$dir/reports/asan"
                 "${environment[@]}")
    echo "QRXPG_REPORTS=$dir/reports" >>"$state"
  fi

  if ! as_server "$PGBIN/initdb" -D "$dir/data" -U "$SERVER_USER" -A trust -E UTF8 \
         --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    stop "$state" || true
    fail "initdb failed"
  fi
  cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir/sock'
unix_socket_permissions = 0700
port = 5432
fsync = off
synchronous_commit = off
full_page_writes = off
# ctest runs many tests side by side on one server, each with a few
# connections of its own.
max_connections = 300
shared_buffers = 32MB
max_worker_processes = 8
max_parallel_workers = 8
EOF
  for m in "${modules[@]}"; do copy_module "$m" "$dir/lib"; done
  local preloaded=""
  for p in "${preloads[@]}"; do
    case "$(readlink -f "$p")" in
      /lib/*|/lib64/*|/usr/*) p=$(readlink -f "$p") ;;
      *) copy_module "$p" "$dir/lib"; p=$dir/lib/$(basename "$p") ;;
    esac
    preloaded+=${preloaded:+:}$p
  done
  mkdir -m 0755 "$dir/files"
  if [ -n "$files" ]; then
    cp -R "$files/." "$dir/files/"
    chmod -R a+rX "$dir/files"
  fi
  # The server's own temporary directory takes the temporary and message
  # files of the scoring functions.
  local pin=()
  [ -z "$cpus" ] || pin=(taskset -c "$cpus")
  if ! as_server env LD_LIBRARY_PATH="$dir/lib" TMPDIR="$dir/tmp" QRX_MX_FILE_DIR="$dir/files/" \
         ${preloaded:+LD_PRELOAD="$preloaded"} "${environment[@]}" "${pin[@]}" "$PGBIN/pg_ctl" -D "$dir/data" \
         -l "$dir/server.log" -w -t 60 start >/dev/null; then
    cat "$dir/server.log" >&2 || true
    stop "$state" || true
    fail "the server did not start"
  fi

  (
    set -a; . "$state"; set +a
    "$PGBIN/createdb" "$DATABASE"
    for s in "${scripts[@]}"; do
      sed "s|MODULE_PATHNAME|$dir/lib/$(basename "${s#*|}")|g" "${s%%|*}" >"$dir/install.sql"
      "$PGBIN/psql" -X -q -v ON_ERROR_STOP=1 -f "$dir/install.sql" >/dev/null
    done
  ) || { stop "$state" || true; fail "the test database could not be set up"; }

  # Detached from the caller's output, so that it does not keep a test runner
  # waiting.
  setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -e "$2" ]; do sleep 2; done
                  [ ! -e "$2" ] || "$0" stop "$2"' "$0" "$watch" "$state" \
    </dev/null >/dev/null 2>&1 &
  echo "QRXPG_WATCHDOG=$!" >>"$state"
}

stop() {
  local state=$1 found=0 report
  [ -e "$state" ] || return 0
  local QRXPG_DIR="" QRXPG_WATCHDOG="" QRXPG_REPORTS=""
  # shellcheck disable=SC1090
  . "$state"
  rm -f "$state"
  if [ -n "$QRXPG_DIR" ] && [ -d "$QRXPG_DIR" ]; then
    if [ -f "$QRXPG_DIR/data/postmaster.pid" ]; then
      SERVER_USER=$(server_user)
      as_server "$PGBIN/pg_ctl" -D "$QRXPG_DIR/data" -m fast -w stop >/dev/null 2>&1 ||
        as_server "$PGBIN/pg_ctl" -D "$QRXPG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    if [ -n "$QRXPG_REPORTS" ] && [ -d "$QRXPG_REPORTS" ]; then
      for report in "$QRXPG_REPORTS"/*; do
        [ -s "$report" ] || continue
        found=$((found + 1))
        echo "pgtest-server: sanitizer report $(basename "$report") of the server:" >&2
        cat "$report" >&2
      done
      # UndefinedBehaviorSanitizer's lines: FILE:LINE:COLUMN: runtime error: ...
      if grep -Eq '^[^ ]+:[0-9]+:[0-9]+: runtime error: ' "$QRXPG_DIR/server.log" 2>/dev/null; then
        found=$((found + 1))
        echo "pgtest-server: sanitizer reports in the server's log:" >&2
        grep -E -A3 '^[^ ]+:[0-9]+:[0-9]+: runtime error: ' "$QRXPG_DIR/server.log" >&2
      fi
    fi
    rm -rf "$QRXPG_DIR"
  fi
  if [ -n "$QRXPG_WATCHDOG" ] && [ "$QRXPG_WATCHDOG" != "$PPID" ]; then
    kill "$QRXPG_WATCHDOG" 2>/dev/null || true
  fi
  [ "$found" -eq 0 ] || { echo "pgtest-server: $found sanitizer report(s)" >&2; return 1; }
}

run() {
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 1 ] || fail "run needs -- COMMAND"
  shift
  RUN_STATE=$(mktemp "${TMPDIR:-/tmp}/qrxpg-state.XXXXXX")
  rm -f "$RUN_STATE"
  trap 'stop "$RUN_STATE"' EXIT
  trap 'exit 130' INT TERM HUP
  start "$RUN_STATE" --watch $$ "${options[@]}"
  set -a; . "$RUN_STATE"; set +a
  local rc=0
  "$@" || rc=$?
  if ! stop "$RUN_STATE"; then
    [ "$rc" -ne 0 ] || rc=1
  fi
  return $rc
}

case "${1:-}" in
  start) [ $# -ge 2 ] || fail "usage: start STATE [options]"; shift; start "$@" ;;
  stop) [ $# -eq 2 ] || fail "usage: stop STATE"; stop "$2" ;;
  run) shift; run "$@" ;;
  *) fail "usage: pgtest-server.sh start STATE [--module LIB] [--script SQL] [--watch PID] | stop STATE | run [options] -- COMMAND" ;;
esac
