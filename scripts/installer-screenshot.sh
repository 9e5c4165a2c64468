#!/bin/sh
# Takes the picture of the Windows installer's welcome page for the documentation:
# runs the installer under Wine inside a virtual desktop (which draws the title bar)
# on a private X server at 96 dpi, takes the screen, cuts out the installer's window
# and writes docs/images/installer-win.png. The installer is then cancelled; nothing
# is installed.
#
# Usage: scripts/installer-screenshot.sh SETUP.exe [work folder]
#        (default work folder build/windows/installer-shot, emptied first)
# Needs: wine, Xvfb, ImageMagick, fonts-noto-cjk.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
setup="$1"
work="${2:-$root/build/windows/installer-shot}"
out="$root/docs/images/installer-win.png"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
setup="$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")"

export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE=wine
command -v wine >/dev/null 2>&1 || WINE=wine64

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A private X server on the first free display.
n=140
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

$WINE wineboot -i >/dev/null 2>&1 || true
wineserver -w || true
# The Japanese dialog font as the Windows machines have it, from Noto Sans CJK.
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for font in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2"; do
  $WINE reg add "$key" /v "$font" /d "Noto Sans CJK JP" /f >/dev/null 2>&1 || true
done
wineserver -w || true

$WINE explorer /desktop=installer,1024x768 "$setup" >/dev/null 2>&1 &
sleep 10
import -window root "$work/screen.png"
# The desktop around the window is one plain colour: trim it away.
convert "$work/screen.png" -trim +repage "$out"
echo "wrote $out"
