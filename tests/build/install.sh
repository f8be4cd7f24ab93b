#!/bin/sh
# cmake --install of the build into a fresh prefix: the command there finds
# its plug-in folder and renders, as a user runs it.
#   install.sh BUILD_DIR PREFIX
set -eu
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/vapora-host" --version
"$prefix/bin/vapora-host" render -q --size 8 -o "$prefix/check.png"
test -s "$prefix/check.png"
