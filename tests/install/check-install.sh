#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then look at it as a desktop would: every file in
# its place, the validators' verdicts (when they are installed), the file type registered, the
# programs answering --help/--version without a display, the completion offering the options.
set -uo pipefail
build=$1 version=$2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

if ! cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
p=$tmp/usr
for f in bin/traxelo bin/traxelo-cli share/traxelo/Readme.txt \
  share/applications/traxelo.desktop share/mime/packages/traxelo.xml \
  share/metainfo/io.github.traxelo.Traxelo.metainfo.xml \
  share/icons/hicolor/scalable/apps/traxelo.svg share/icons/hicolor/48x48/apps/traxelo.png \
  share/icons/hicolor/256x256/apps/traxelo.png share/man/man1/traxelo.1 \
  share/man/man1/traxelo-cli.1 share/bash-completion/completions/traxelo-cli; do
  check "installed $f" test -s "$p/$f"
done
check "the installed readme is the source's" cmp -s "$p/share/traxelo/Readme.txt" \
  "$(dirname "$0")/../../Readme.txt"
# PNG signature, then the IHDR's width and height as big-endian 32-bit numbers.
png_of_size() {
  head -c 8 "$1" | cmp -s - <(printf '\x89PNG\r\n\x1a\n') &&
    [ "$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')" = \
      " 0 0 $(($2 >> 8)) $(($2 & 255)) 0 0 $(($2 >> 8)) $(($2 & 255))" ]
}
for s in 16 24 32 48 64 128 256; do
  check "${s}x${s} icon is a PNG of that size" png_of_size \
    "$p/share/icons/hicolor/${s}x${s}/apps/traxelo.png" "$s"
done
check "desktop entry opens files and names the replay type" \
  grep -qx 'Exec=traxelo %F' "$p/share/applications/traxelo.desktop"
check "desktop entry MimeType" \
  grep -qx 'MimeType=application/x-kavra-replay;' "$p/share/applications/traxelo.desktop"
check "man pages carry the version" grep -q "Traxelo $version" "$p/share/man/man1/traxelo-cli.1"

# The programs answer without a display and without Qt's platform plugins.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$p/bin/traxelo" --help \
  >"$tmp/help.out" 2>"$tmp/help.err"
check "traxelo --help exits 0" test $? -eq 0
check "traxelo --help prints usage" grep -q '^Usage: traxelo ' "$tmp/help.out"
check "traxelo --help prints nothing on stderr" test ! -s "$tmp/help.err"
check "traxelo --version" test "$(env -u DISPLAY timeout 20 "$p/bin/traxelo" --version)" = \
  "traxelo $version"
check "traxelo-cli --version" test "$("$p/bin/traxelo-cli" --version)" = "traxelo-cli $version"

if command -v desktop-file-validate >/dev/null; then
  check "desktop-file-validate" desktop-file-validate "$p/share/applications/traxelo.desktop"
else
  echo "desktop-file-validate not installed: not run"
fi
if command -v appstreamcli >/dev/null; then
  check "appstreamcli validate" appstreamcli validate --no-net --pedantic \
    "$p/share/metainfo/io.github.traxelo.Traxelo.metainfo.xml" >"$tmp/as.log" 2>&1 ||
    cat "$tmp/as.log" >&2
else
  echo "appstreamcli not installed: not run"
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$p/share/mime" >/dev/null 2>&1
  check "*.krx is a Kavra replay" grep -qx 'application/x-kavra-replay:\*.krx' \
    "$p/share/mime/globs"
else
  echo "update-mime-database not installed: not run"
fi
if command -v man >/dev/null; then
  for page in traxelo traxelo-cli; do
    MANWIDTH=80 man --warnings -l "$p/share/man/man1/$page.1" >"$tmp/man.out" 2>"$tmp/man.err"
    check "man $page renders without warnings" test ! -s "$tmp/man.err"
    check "man $page names its command" grep -q "^NAME" "$tmp/man.out"
  done
else
  echo "man not installed: not run"
fi

# Completion, with bash-completion's two helpers replaced by plain ones.
complete_words() {
  bash -c '
    _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]};
      words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
    _filedir() { COMPREPLY=(FILES:${1:-any}); }
    compopt() { :; }
    complete() { :; }
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _traxelo_cli
    echo "${COMPREPLY[*]}"' _ "$p/share/bash-completion/completions/traxelo-cli" "$@"
}
check "completion: commands" test "$(complete_words traxelo-cli "")" = \
  "info csv render laps corners --help --version"
check "completion: render options" test "$(complete_words traxelo-cli render --ch)" = "--channels"
check "completion: warp options" test "$(complete_words traxelo-cli render --wa)" = "--warp-to"
check "completion: channel list" test "$(complete_words traxelo-cli render --channels steering,b)" = \
  "steering,brakes steering,buttons"
check "completion: -o takes a PNG" test "$(complete_words traxelo-cli render -o "")" = "FILES:png"
check "completion: replays" test "$(complete_words traxelo-cli info "")" = "FILES:krx"
check "completion: info options" test "$(complete_words traxelo-cli info --)" = "--json --help"
check "completion: corners options" test "$(complete_words traxelo-cli corners --)" = \
  "--json --csv --help"
check "completion: laps replays" test "$(complete_words traxelo-cli laps "")" = "FILES:krx"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
