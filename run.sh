#!/usr/bin/env bash
# Sets up the machine, builds the system and runs it on the shipped sample.
set -euo pipefail
cd "$(dirname "$0")"
export LANG=${LANG:-C.UTF-8}
./scripts/setup.sh
cmake -S . -B build -G Ninja -DQRX_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target qrxdemo
./build/tools/qrxdemo/qrxdemo samples/words.txt
