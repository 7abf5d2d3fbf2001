#!/usr/bin/env bash
# `make package` as a user gets it: build the .deb with CPack, look at its control data, unpack
# it into a temporary folder and run the unpacked programs.
set -uo pipefail
build=$1 sample=$2 version=$3
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

if ! (cd "$build" && cpack -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
deb=$(ls "$tmp"/out/*.deb)
check "one .deb named for its version" test "$(basename "$deb")" = "traxelo_${version}_$(dpkg --print-architecture).deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# From the libraries the programs link, not a hand-written list.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-dejavu-core; do
  check "depends on $lib" grep -q "\b$lib\b" <<<"$depends"
done
check "no test frameworks in the dependencies" bash -c '! grep -Eq "gtest|gmock|benchmark" <<<"$1"' _ "$depends"

description=$(dpkg-deb -f "$deb" Description)
echo "Description: $description"
check "description is text, not a CMake list" bash -c '! grep -q ";" <<<"$1"' _ "$description"
check "description names the command line's work" grep -q "lines up two" <<<"$description"

dpkg-deb -x "$deb" "$tmp/root"
r=$tmp/root/usr
check "traxelo-cli --version" test "$("$r/bin/traxelo-cli" --version)" = "traxelo-cli $version"
info=$("$r/bin/traxelo-cli" info --json "$sample")
check "traxelo-cli info reads a replay" grep -q '^{"file": ".*", "seconds": [0-9]*, ' <<<"$info"
check "traxelo --version" test "$(env -u DISPLAY "$r/bin/traxelo" --version)" = "traxelo $version"
# The about box looks in ../share/traxelo/ from the program's folder.
check "the readme lies where the installed about box looks" test -s "$r/bin/../share/traxelo/Readme.txt"
check "desktop entry" test -s "$r/share/applications/traxelo.desktop"
check "binaries are stripped" bash -c '! file "$1" | grep -q "not stripped"' _ "$r/bin/traxelo-cli"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
