#!/bin/sh
# Makes Vesk's icons from the drawing vesk.mvg:
#   OUTDIR/vesk.ico          16, 32, 64 and 128 px, each at 8 and 24 bits per
#                            pixel (the Windows file icon, icon group 107)
#   OUTDIR/hicolor/N/vesk.png  N = 16 22 24 32 48 64 128 256: the desktop icon
#
# Usage: make-icon.sh DRAWING OUTDIR [CONVERT [ICOTOOL]]
# CONVERT is ImageMagick's convert (default: convert), ICOTOOL icoutils'
# icotool (default: icotool). Output depends on the drawing and the tools
# only: no dates are written into the PNGs.
set -eu

drawing=$1
outdir=$2
convert=${3:-convert}
icotool=${4:-icotool}

work="$outdir/icon-work"
mkdir -p "$work"
# The drawing without its comments and viewbox; the scale comes from -affine.
primitives=$(sed -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*viewbox/d' "$drawing")

# render SIZE FILE: the drawing at SIZE x SIZE pixels, RGBA.
render() {
  scale=$(awk "BEGIN { printf \"%.6f\", $1 / 256 }")
  "$convert" -size "$1x$1" xc:none -affine "$scale,0,0,$scale,0,0" \
    -draw "$primitives" -strip -define png:exclude-chunks=date,time \
    "PNG32:$2"
}

# Windows images: transparency is a 1-bit mask, so cut alpha at half; the
# 8-bit images get a palette of at most 256 colours (one of them transparent).
ico_args=""
for size in 16 32 64 128; do
  render "$size" "$work/rgba-$size.png"
  "$convert" "$work/rgba-$size.png" -channel A -threshold 50% +channel \
    -strip -define png:exclude-chunks=date,time "PNG32:$work/mask-$size.png"
  "$convert" "$work/mask-$size.png" +dither -colors 255 \
    -strip -define png:exclude-chunks=date,time "PNG8:$work/pal-$size.png"
  ico_args="$ico_args -b 8 $work/pal-$size.png -b 24 $work/mask-$size.png"
done
# shellcheck disable=SC2086  # ico_args is a list of words on purpose
"$icotool" -c -o "$outdir/vesk.ico" $ico_args

for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$outdir/hicolor/$size"
  render "$size" "$outdir/hicolor/$size/vesk.png"
done
