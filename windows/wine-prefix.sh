#!/bin/sh
# Makes a fresh Wine prefix for the Windows tests:
#   wine-prefix.sh PREFIX
# Removes PREFIX, initialises a new one (wineboot -i), maps the dialog's
# font to the rounded font the Linux build uses and gives the windows one
# virtual desktop (wine-prefix.reg), and waits until Wine has
# written everything.
set -eu
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

"$wine64" wineboot -i >/dev/null 2>&1
# regedit reads version 5 files as UTF-16 with a byte order mark.
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$here/wine-prefix.reg"; } >"$prefix/drive_c/wine-prefix.reg"
"$wine64" regedit /S 'C:\wine-prefix.reg' >/dev/null 2>&1
"$wineserver" -w
test -f "$prefix/system.reg"
grep -q 'MotoyaLMaru' "$prefix/user.reg" || { echo "the font replacement is missing" >&2; exit 1; }
echo "Wine prefix ready: $prefix"
