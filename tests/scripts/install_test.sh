#!/usr/bin/env bash
# The whole system as `cmake --install` leaves it: staged with DESTDIR under
# the prefix /opt/velmora, every file the build ships is installed, nothing
# installed needs the build tree, and the installed programs run from there:
# qrxsql and the sqlite3 shell with the installed extension score a sample
# model, a converter's output scores, qrxkernelcheck finds the installed
# library's marker, qrxmkSQL writes a script, the database tools enable,
# check and disable an SQLite file (tests/tools/dbtool), and the Java class
# scores through the installed jar and library (tests/frontends/jif). No
# installed library takes its thread-local storage dynamically.
#   install_test.sh BUILD_DIR SAMPLES ODBC_SQLITE_DRIVER DBTOOL_QUERY JAVA JAVA_TEST_JAR
set -euo pipefail
build=$1 samples=$2 driver=$3 query=$4 java=${5:-} javajar=${6:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { printf 'install_test: %s\n' "$*" >&2; exit 1; }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/velmora >/dev/null
p=$stage/opt/velmora

while read -r shipped; do
  [ -n "$shipped" ] || continue
  name=$(basename "$shipped")
  [ -n "$(find "$stage" -name "$name" -type f -print -quit)" ] || fail "$name is built but not installed"
done <"$build/qrx_shipped_files.txt"

while read -r f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then fail "$f names the build tree"; fi
  if ldd "$f" 2>/dev/null | grep -q 'not found'; then fail "$f: $(ldd "$f" | grep 'not found' | head -1)"; fi
  # A library loaded at run time must not take its thread-locals from
  # malloc at a thread's first touch (glibc ends the process when that fails).
  if nm -D --undefined-only "$f" 2>/dev/null | grep -qw __tls_get_addr; then
    fail "$f takes thread-local storage dynamically"
  fi
done < <(find "$stage" -type f)

# The libraries bind their own symbols (-Bsymbolic): an executable that
# copied a library's data into itself (a copy relocation) would then work
# on another object than the library.
find "$p/lib" -maxdepth 1 -name 'libqrx*.so' -exec nm -D --defined-only {} + 2>/dev/null |
  awk 'NF == 3 { print $3 }' | sort -u >"$work/ours"
while read -r f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
  readelf -rW "$f" | awk '$3 == "R_X86_64_COPY" { sub(/@.*/, "", $5); print $5 }' | sort -u | comm -12 - "$work/ours" >"$work/copied" || true
  [ ! -s "$work/copied" ] || fail "$f copies data of the system's libraries: $(cat "$work/copied")"
done < <(find "$p/bin" "$p/libexec" -type f)

export QRX_MX_FILE_DIR=$samples/ QRX_MX_ERRORFILE=$work/messages.log
score="SELECT DM_getPredClass(DM_applyClasModel(DM_impClasFile('risk_tree.pmml'), '<row><column name=\"age\">25</column><column name=\"income\">15000</column></row>'));"
[ "$(echo "$score" | "$p/bin/qrxsql")" = high ] || fail "the installed qrxsql does not score"
[ "$(sqlite3 -cmd ".load $p/lib/libqrxsqlite" :memory: "$score")" = high ] ||
  fail "the sqlite3 shell does not score with the installed extension"

# A converted V6 tree: the leaf of age 25 and colour red holds 23 of 25.
"$p/bin/qrxTreeClassConvert" "$samples/v6/tree_class.res" "$work/tree.pmml" >/dev/null
cp "$work/tree.pmml" "$work/files.pmml"
converted=$(QRX_MX_FILE_DIR=$work/ "$p/bin/qrxsql" :memory: <<<"SELECT DM_getPredClass(DM_applyClasModel(DM_impClasFile('tree.pmml'), '<row><column name=\"age\">25</column><column name=\"colour\">red</column></row>'));")
[ "$converted" = high ] || fail "the installed converter's model predicts '$converted'"

# Every installed program, library and the jar carries the version marker
# (stand-ins of other vendors' libraries excepted), as the installed check
# tool finds it.
marker=':		product=Velmora, version=[0-9.]+, level=[0-9A-Za-z]+, date=[0-9]{4}-[0-9]{2}-[0-9]{2}$'
checked=0
while read -r f; do
  case $(basename "$f") in libqrxocifake.so) continue ;; esac
  if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" != "177ELF" ] && [ "${f%.jar}" = "$f" ] &&
     [ "$(head -c 2 "$f")" != "#!" ]; then
    continue
  fi
  rm -f "$work/check.log"
  "$p/bin/qrxkernelcheck" "$f" "$work/check.log" >/dev/null 2>&1 || true
  grep -Eq "^$(printf '%s' "$f" | sed 's/[][\.*^$]/\\&/g')$marker" "$work/check.log" 2>/dev/null ||
    fail "$f carries no version marker: $(cat "$work/check.log" 2>/dev/null)"
  checked=$((checked + 1))
done < <(find "$p" -type f \( -path "*/bin/*" -o -path "*/libexec/*" -o -name "*.so" -o -name "*.jar" \))
[ "$checked" -ge 30 ] || fail "only $checked installed files checked for the marker"

# Every installed program answers --help and -h with its usage, on
# standard output, and exit status 0.
for prog in "$p"/bin/* "$p"/libexec/velmora/dbtool/qrx* "$p"/libexec/velmora/dbtool/sqlite/qrx*; do
  [ -f "$prog" ] && [ -x "$prog" ] || continue
  for ask in --help -h; do
    rc=0
    out=$("$prog" $ask 2>/dev/null </dev/null) || rc=$?
    [ "$rc" -eq 0 ] || fail "$(basename "$prog") $ask: exit status $rc"
    grep -qi 'usage' <<<"$out" || fail "$(basename "$prog") $ask gives no usage: $out"
  done
done

# The extension below the prefix, where a server of one's own finds it.
for f in lib/postgresql/qrxpg.so lib/postgresql/qrxpg/libqrxdall.so share/postgresql/extension/qrxpg.control; do
  [ -f "$p/$f" ] || fail "$f is not installed below the prefix"
done
[ -z "$(find "$stage" -mindepth 1 -maxdepth 1 ! -name opt)" ] || fail "installed outside the prefix: $(ls "$stage")"

# The table scoring script runs the installed qrxsql beside it.
"$p/bin/qrxsql" "$work/t.db" <<<"CREATE TABLE c (id INTEGER, age INTEGER, income INTEGER); INSERT INTO c VALUES (7, 25, 15000);"
[ "$(env -u QRXSQL "$p/bin/qrxscoretable" "$samples/risk_tree.pmml" "$work/t.db" c 2>/dev/null | sed -n 2p | tr -s ' ')" = "7 high 0.75" ] ||
  fail "the installed qrxscoretable does not score"

# The code generator's headers and the kernel library, as its README uses
# them.
if command -v c++ >/dev/null; then
  cat >"$work/gen.cpp" <<'CPP'
#include <iostream>
#include "QRXDGenModel.h"
int main() {
  QRXDGenCProgram writer(std::cout);
  QRXDGenCModel model(writer);
  model.setName("risk_tree");
  QRXDGenArgList fields;
  fields.add(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("age"));
  model.setInputFields(fields);
  model.setModelType(1);
  model.beginCode(1);
  model.writeApplyFuncBegin();
  writer << "res->classID = \"low\";\n" << "return 0;\n";
  writer.writeFuncEnd();
  model.endCode();
}
CPP
  c++ -std=c++17 -I"$p/include/velmora" "$work/gen.cpp" -L"$p/lib" -lqrxacx -Wl,-rpath,"$p/lib" -o "$work/gen" ||
    fail "the installed code generator headers do not compile"
  "$work/gen" >"$work/gen.c" || fail "the code generator failed"
  grep -q 'qrxModelClassify' "$work/gen.c" || fail "the generated skeleton has no apply function"
fi

"$p/bin/qrxmkSQL" /M DM_applData "$samples/risk_tree.pmml" "$work/score.sql" >/dev/null
grep -q 'DM_applyClasModel' "$work/score.sql" || fail "the installed qrxmkSQL wrote no scoring script"

bash "$root/tests/tools/dbtool/dbtool_end_to_end_sqlite.sh" "$driver" "$p/libexec/velmora/dbtool/sqlite" \
  "$p/lib/libqrxsqlite.so" "$query" "$p/bin/qrxsql" "$samples" >/dev/null ||
  fail "the installed database tools do not enable an SQLite file"
usage=$("$p/bin/qrxenabledb" 2>&1 || true)
[[ "$usage" == "Usage: qrxenabledb "* ]] || fail "qrxenabledb on the path does not start: $usage"

if [ -n "$java" ] && [ -n "$javajar" ]; then
  cmake -DQRXSQL="$p/bin/qrxsql" -DJAVA="$java" -DCLASSPATH="$p/share/java/qrxscore.jar:$javajar" \
    -DLIBDIR="$p/lib" -DSAMPLES="$samples" -DWORK="$work/java" \
    -P "$root/tests/frontends/jif/run_java_scoring.cmake" >/dev/null || fail "the installed Java class does not score"
fi
echo "installed under $p: every program ran"
