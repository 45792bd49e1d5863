#!/usr/bin/env bash
# Times the V6 association converter program on generated basket results of
# growing size, side by side in one run: wall and CPU seconds (user and
# system, steadier on a busy machine), peak memory and the CPU cost per byte
# against the smallest file (a linear conversion stays near 1).
#   assoc_convert_timing.sh CONVERTER [BYTES...]
# Default sizes: 0.6 MB and 4.8 MB (8x the data); add 138000000 for the
# large result. The generated files live in a temporary folder that is
# removed at the end.
set -euo pipefail
converter=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(600000 4800000)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%12s %12s %10s %10s %12s %14s\n' bytes rules wall_s cpu_s peak_kb cost_per_byte
base=""
for s in "${sizes[@]}"; do
  python3 "$here/v6_basket.py" "$s" "$work/in.res"
  bytes=$(stat -c %s "$work/in.res")
  rules=$(grep -c '==>' "$work/in.res" || true)
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$converter" "$work/in.res" "$work/out.pmml" \
    >/dev/null 2>&1 || true
  read -r wall user sys peak < "$work/time"
  cpu=$(echo "$user + $sys" | bc -l)
  per=$(echo "$cpu / $bytes" | bc -l)
  [ -n "$base" ] || base=$per
  printf '%12d %12d %10.2f %10.2f %12d %14.2f\n' "$bytes" "$rules" "$wall" "$cpu" "$peak" \
    "$(echo "$per / $base" | bc -l)"
  rm -f "$work/in.res" "$work/out.pmml"
done
