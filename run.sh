#!/usr/bin/env bash
# Sets up the machine, builds the system and runs its sample scoring job:
# the sample tree and regression models (samples/*.pmml) are stored in a
# SQLite table and every row of the sample table is scored from SQL.
set -euo pipefail
cd "$(dirname "$0")"
export LANG=${LANG:-C.UTF-8}
./scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target qrxsql
db=build/samples.db
rm -f "$db"
./build/hosts/sqlite/qrxsql "$db" samples/customers.sql
QRX_MX_FILE_DIR="$PWD/samples/" ./build/hosts/sqlite/qrxsql -header "$db" samples/score_customers.sql
