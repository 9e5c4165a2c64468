#!/bin/sh
# Takes the pictures of the Linux wizard's windows for the documentation: the CSV page
# and the text page with samples/sales.csv examined and keys added, and the about box,
# each with its title bar, as the real program shows them in a window on a private X
# server at 96 dpi with a window manager (Openbox):
#   docs/images/siftguide-linux-csv.png
#   docs/images/siftguide-linux-text.png
#   docs/images/siftguide-linux-about.png
# Usage: scripts/siftguide-qt-screenshots.sh [build folder]   (default: build/linux)
# Needs: Xvfb, openbox, Qt's X platform (qt6-qpa-plugins), fonts-noto-cjk.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/linux}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
ninja -C "$build" siftguide_qt_shots >/dev/null
mkdir -p "$root/docs/images"
. "$root/scripts/shot-env.sh"
trap stop_x EXIT
start_x 160
start_wm
# The sample is named relative to the source folder, so that the pictures show no
# machine's paths; the work folder box shows /tmp.
cd "$root"
env -u TMP TMPDIR=/tmp QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 QT_SCALE_FACTOR=1 \
  "$build/tests/siftguide_qt_shots" samples/sales.csv "$root/docs/images"
echo "written: docs/images/siftguide-linux-csv.png, siftguide-linux-text.png, siftguide-linux-about.png"
