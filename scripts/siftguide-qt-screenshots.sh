#!/bin/sh
# Renders the Linux wizard's windows for the documentation, at 96 dpi on Qt's
# offscreen platform: the CSV page and the text page with samples/sales.csv
# examined and keys added, and the about box, into
#   docs/images/siftguide-linux-csv.png
#   docs/images/siftguide-linux-text.png
#   docs/images/siftguide-linux-about.png
# Usage: scripts/siftguide-qt-screenshots.sh [build folder]   (default: build/linux)
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/linux}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
ninja -C "$build" siftguide_qt_shots >/dev/null
mkdir -p "$root/docs/images"
# The sample is named relative to the source folder, so that the pictures show no
# machine's paths; the work folder box shows /tmp.
cd "$root"
env -u TMP TMPDIR=/tmp QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 QT_SCALE_FACTOR=1 \
  "$build/tests/siftguide_qt_shots" samples/sales.csv "$root/docs/images"
echo "written: docs/images/siftguide-linux-csv.png, siftguide-linux-text.png, siftguide-linux-about.png"
