#!/bin/sh
# Runs a Windows program of the Windows build under Wine, in the given prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# CTest runs every test of the windows preset through this script
# (CMAKE_CROSSCOMPILING_EMULATOR). The exit status is the program's.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: the prefix has no use for them, and they cannot be fetched.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec "$wine64" "$@"
