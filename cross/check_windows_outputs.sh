#!/bin/sh
# The Windows build's writer under wine, through the command, on the cases
# that differ there: a file replaced by ReplaceFileW (relative names too,
# which wine refuses unless made whole), a file of two names written in
# place, a failure midway leaving the old bytes in a copy it names, and a
# read-only file refused.
#   check_windows_outputs.sh WINE VAPORA-HOST.EXE
set -eu
wine=$1
host=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
fail() {
  echo "check_windows_outputs: $*" >&2
  exit 1
}
run() {
  WINEDEBUG=-all "$wine" "$host" render -q --size 8 "$@"
}

run -o fresh.png
echo old >replaced.png
run -o replaced.png || fail "an existing file was not replaced"
cmp -s fresh.png replaced.png || fail "the replaced file has other bytes"

echo old >one.png
ln one.png two.png
run -o one.png || fail "a file of two names was not written"
cmp -s fresh.png two.png || fail "the other name of a file kept the old bytes"

echo old >full.png
ln full.png other.png
if VAPORA_OUTPUT_FAULT=full:100 run -o full.png 2>error.txt; then
  fail "a full disk was reported as written"
fi
kept=$(sed -n "s/.*its old bytes are kept in '\(.*\)'.*/\1/p" error.txt | tr '\134' '/')
[ -n "$kept" ] || fail "the failure does not name the copy of the old bytes: $(cat error.txt)"
[ "$(cat "$(basename "$kept")")" = old ] || fail "the named copy does not hold the old bytes"

echo old >readonly.png
chmod a-w readonly.png
if run -o readonly.png 2>error.txt; then
  fail "a read-only file was replaced"
fi
grep -q "read-only" error.txt || fail "a read-only file refused without saying so: $(cat error.txt)"
[ "$(cat readonly.png)" = old ] || fail "a refused read-only file was changed"
echo "the Windows writer replaces, writes in place, names the kept copy and refuses read-only files"
