# Shared by the database tools' end-to-end scripts, which set $work first.
# run NAME PROGRAM ARGS...: stdout in $work/NAME.out, stderr in .err, status in $rc
run() {
  local name=$1; shift
  set +e
  "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  rc=$?
  set -e
}
show() { printf -- '--- %s stdout:\n%s\n--- stderr:\n%s\n' "$1" "$(cat "$work/$1.out")" "$(cat "$work/$1.err")"; }
section() {  # section FILE HEADER: the lines of one section of the listing
  awk -v h="$2" '$0 == h {on = 1; next} on && /^$/ {exit} on' "$1"
}
tab=$'\t'
