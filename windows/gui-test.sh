#!/bin/sh
# The real-window test of vesk.exe under Wine and Xvfb:
#   gui-test.sh PREFIX DRIVER.exe VESK.exe WORK_DIR SHOT_DIR
# Runs the test driver (windows/tests/gui_driver.cpp) on a virtual display
# of its own, then turns its BMP screenshots into PNG files beside them.
# The exit status is the driver's.
set -eu
prefix=$1 driver=$2 vesk=$3 work=$4 shots=$5
here=$(cd "$(dirname "$0")" && pwd)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# The other tests' Wine processes ran without a display: wait until their
# server has gone, so that this one starts with the virtual display.
WINEPREFIX="$prefix" "$wineserver" -w
rm -rf "$work" "$shots"
mkdir -p "$shots"
status=0
"$here/../tests/support/own-display.sh" -s "-screen 0 1280x1024x24" \
  "$here/wine-run.sh" "$prefix" "$driver" "$vesk" "$work" "$shots" || status=$?
WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
if command -v convert >/dev/null; then
  for bmp in "$shots"/*.bmp; do
    [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
  done
fi
exit "$status"
