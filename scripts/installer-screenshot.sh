#!/bin/sh
# Takes the picture of the Windows installer's welcome page for the documentation:
# runs the installer under Wine inside a virtual desktop (which draws the title bar)
# on a private X server at 96 dpi, takes the screen, cuts out the installer's window
# and writes docs/images/installer-win.png. The installer is then cancelled; nothing
# is installed.
#
# Usage: scripts/installer-screenshot.sh SETUP.exe [work folder]
#        (default work folder build/windows/installer-shot, emptied first)
# Needs: wine, fonts-wine, Xvfb, ImageMagick, fonts-noto-cjk (scripts/shot-env.sh
# prepares the display and the Wine user).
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
. "$root/scripts/shot-env.sh"
trap 'wineserver -k >/dev/null 2>&1 || true; stop_x' EXIT
start_x 140
prepare_wine_user

$WINE explorer /desktop=installer,1024x768 "$setup" >/dev/null 2>&1 &
sleep 10
import -window root "$work/screen.png"
# The desktop around the window is one plain colour: trim it away.
convert "$work/screen.png" -trim +repage "$out"
echo "wrote $out"
