#!/bin/sh
# Builds a small target of the project (tests/build/CMakeLists.txt) the two
# ways people build it, with each compiler there is, for a Release build
# (-O3): a plain configure, which must not turn warnings into errors, and
# the presets' way with them as errors, which must pass too.
#   build_both_ways.sh SOURCE_DIR WORK_DIR [COMPILER...]
set -eu
source=$1 work=$2
shift 2
compilers="$* g++ clang++"
rm -rf "$work"
mkdir -p "$work"
tried=""
pids=""
# One build a way and compiler, side by side: this test bounds the suite's time.
build_one() {
  compiler=$1 name=$2 way=$3
  dir=$work/$name-$way
  option=""
  [ "$way" = strict ] && option=-DVAPORA_WERROR=ON
  # shellcheck disable=SC2086
  cmake -S "$source/tests/build" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$compiler" $option >"$dir.log" 2>&1 ||
    { cat "$dir.log"; echo "FAILED: configure, $name, $way"; return 1; }
  if grep -q -- -Werror "$dir/compile_commands.json"; then
    [ "$way" = strict ] || { echo "FAILED: a plain configure makes warnings errors ($name)"; return 1; }
  else
    [ "$way" = plain ] || { echo "FAILED: VAPORA_WERROR=ON does not ($name)"; return 1; }
  fi
  cmake --build "$dir" -j2 >>"$dir.log" 2>&1 ||
    { cat "$dir.log"; echo "FAILED: build, $name, $way"; return 1; }
  echo "built with $name, $way"
}
for compiler in $compilers; do
  found=$(command -v "$compiler" 2>/dev/null) || continue
  real=$(readlink -f "$found")
  case " $tried " in *" $real "*) continue ;; esac  # c++ is g++ here, say
  tried="$tried $real"
  name=$(basename "$compiler")
  for way in plain strict; do
    build_one "$compiler" "$name" "$way" &
    pids="$pids $!"
  done
done
[ -n "$tried" ] || { echo "FAILED: no compiler found"; exit 1; }
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
exit $status
