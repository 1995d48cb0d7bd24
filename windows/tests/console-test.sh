#!/bin/sh
# vesk-resample.exe's messages in a console: run under Wine on a pseudo
# terminal (script), where Wine gives the program a console, with a
# Japanese file name that does not exist. The terminal must show the name
# as typed, in UTF-8.
#   console-test.sh PREFIX VESK-RESAMPLE.exe WORK_DIR
set -eu
prefix=$1 exe=$2 work=$3
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work"
shown=$(LANG=C.UTF-8 script -qec \
  "\"$here/wine-run.sh\" \"$prefix\" \"$exe\" --unit cs --rate 4 無い.txt" /dev/null </dev/null || true)
# Wine's console draws with cursor movements between the pieces of a line.
if printf '%s' "$shown" | grep -q '無い.txt' && printf '%s' "$shown" | grep -q 'cannot open'; then
  echo "the console shows the name: $(printf '%s' "$shown" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r')"
else
  echo "the console did not show the name; it showed:" >&2
  printf '%s\n' "$shown" | cat -v >&2
  exit 1
fi
