#!/bin/sh
# Makes the screenshots of the Windows wizard for the manual: runs the real
# Siftguide.exe under Wine inside a virtual desktop (which draws the title bars) on
# a private X server at 96 dpi, fills in samples/sales.csv through a small driver
# program, and writes docs/images/siftguide-win-csv.png, -text.png and -about.png,
# each cropped to its window.
#
# Usage: scripts/siftguide-screenshots.sh [build folder]   (default build/windows)
# Needs: a configured Windows build folder, wine, Xvfb, ImageMagick, fonts-noto-cjk.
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
WINE=wine
command -v wine >/dev/null 2>&1 || WINE=wine64

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A private X server on the first free display.
n=120
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
i=0
while [ ! -e "/tmp/.X11-unix/X$n" ]; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

# The prefix, with the dialogs' fonts mapped to Noto CJK: copies whose line height
# is one em, as the Windows fonts have, so that the dialogs get their Windows sizes.
[ -f "$WINEPREFIX/system.reg" ] || $WINE wineboot -i >/dev/null 2>&1
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for style in Serif Sans; do
  [ -f "$fonts/Tarn${style}CJK-Regular.ttc" ] ||
    python3 "$root/scripts/siftguide-shotfont.py" "$(fc-match -f '%{file}' "Noto $style CJK JP")" \
      "$fonts/Tarn${style}CJK-Regular.ttc"
done
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
$WINE reg add "$key" /v "ＭＳ 明朝" /d "Tarn Serif CJK JP" /f >/dev/null 2>&1
$WINE reg add "$key" /v "MS UI Gothic" /d "Tarn Sans CJK JP" /f >/dev/null 2>&1
wineserver -w

# The sample input where the pages show it.
mkdir -p "$WINEPREFIX/drive_c/Tarnwick"
cp "$root/samples/sales.csv" "$WINEPREFIX/drive_c/Tarnwick/sales.csv"
sample='C:\Tarnwick\sales.csv'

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
