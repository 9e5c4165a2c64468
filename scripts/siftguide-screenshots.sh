#!/bin/sh
# Makes the screenshots of the Windows wizard for the manual: runs the real
# Siftguide.exe under Wine inside a virtual desktop (which draws the title bars) on
# a private X server at 96 dpi, fills in samples/sales.csv through a small driver
# program, and writes docs/images/siftguide-win-csv.png, -text.png and -about.png,
# each cropped to its window.
#
# Usage: scripts/siftguide-screenshots.sh [build folder]   (default build/windows)
# Needs: a configured Windows build folder, wine, fonts-wine, Xvfb, ImageMagick,
# fonts-noto-cjk (scripts/shot-env.sh prepares the display and the Wine user).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/windows}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out="$root/docs/images"

cmake --build "$build" --target Siftguide siftguide_shotdriver >/dev/null
guide="$build/bin/Siftguide.exe"
driver="$build/tests/siftguide_shotdriver.exe"

export WINEPREFIX="$build/wineprefix-shots"
export WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
. "$root/scripts/shot-env.sh"
trap 'wineserver -k >/dev/null 2>&1 || true; stop_x' EXIT
start_x 120
prepare_wine_user

# The sample input in the user's documents folder, where the pages show it.
cp "$root/samples/sales.csv" "$WINEPREFIX/drive_c/users/tanaka/Documents/sales.csv"
sample="$wine_user_home\\Documents\\sales.csv"

$WINE explorer /desktop=siftguide,1024x768 "$guide" >/dev/null 2>&1 &
drive() { $WINE "$driver" desktop siftguide "$@" | tr -d '\r'; }

# "x y w h" -> the window cut out of the whole screen.
shoot() {
  set -- $1 "$2"
  sleep 1
  import -window root -crop "${3}x${4}+${1}+${2}" +repage "$5"
  echo "wrote $5"
}

drive wait page csv set 1003 "$sample" \
  click 1010 click 1012 set 1006 4 click 1014 \
  click 1007 click 1011 set 1006 3 focus 1006 >/dev/null
shoot "$(drive wait rect main)" "$out/siftguide-win-csv.png"

drive wait tab 1 page text set 1003 "$sample" set 1006 1 set 1009 4 click 1014 \
  set 1006 10 set 1009 8 focus 1009 >/dev/null
shoot "$(drive wait rect main)" "$out/siftguide-win-text.png"

drive wait tab 0 about >/dev/null
shoot "$(drive wait rect about)" "$out/siftguide-win-about.png"
drive wait close-about >/dev/null
