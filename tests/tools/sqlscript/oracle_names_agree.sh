#!/usr/bin/env bash
# The Oracle scoring scripts of qrxmkSQL call only what the Oracle set-up
# script of qrxorasetup declares: its functions and procedures in schema
# qrxmx, and the functions of the package qrxmx.qrxty that the public
# synonym QRXTY names.
#   oracle_names_agree.sh QRXORASETUP SCRIPT_DIR
set -euo pipefail
setup=$1 scripts=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$setup" /opt/velmora/lib/libqrxoall.so /opt/velmora/lib/libqrxox.so "$work/setup.sql"
grep -q '^CREATE OR REPLACE PUBLIC SYNONYM QRXTY FOR qrxmx.qrxty;$' "$work/setup.sql" ||
  { echo "oracle_names_agree: no synonym QRXTY" >&2; exit 1; }
{
  sed -n 's/^CREATE OR REPLACE \(FUNCTION\|PROCEDURE\) qrxmx\.\([A-Za-z0-9_]*\).*/QRXMX.\2/p' "$work/setup.sql"
  sed -n '/^CREATE OR REPLACE PACKAGE qrxmx\.qrxty AS$/,/^END;$/s/^  FUNCTION \([A-Za-z0-9_]*\).*/QRXTY.\1/p' "$work/setup.sql"
} | tr a-z A-Z | sort -u >"$work/declared"
ls "$scripts"/*-Oracle-*.sql >/dev/null
cat "$scripts"/*-Oracle-*.sql | grep -oE 'QRX(MX|TY)\.[A-Za-z0-9_]+\(' | tr -d '(' | tr a-z A-Z | sort -u >"$work/called"
[ "$(wc -l <"$work/called")" -ge 10 ] || { echo "oracle_names_agree: too few calls found" >&2; exit 1; }
missing=$(comm -23 "$work/called" "$work/declared")
[ -z "$missing" ] || { printf 'oracle_names_agree: called but not declared:\n%s\n' "$missing" >&2; exit 1; }
echo "oracle_names_agree: $(wc -l <"$work/called") names called, all declared"
