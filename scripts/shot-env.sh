# Shared by the screenshot scripts (sourced, not run): a private X server and, for the
# Windows pictures, a Wine prefix that looks like an ordinary Japanese Windows user's
# machine.
#
#   start_x DISPLAY_BASE    starts Xvfb at 96 dpi on the first free display from
#                           DISPLAY_BASE up, exports DISPLAY; stop_x ends it
#   start_wm                Openbox on that display (frames and title bars)
#   prepare_wine_user       in $WINEPREFIX: the user "tanaka" (profile C:\users\tanaka,
#                           TEMP in AppData\Local\Temp as on Windows), grey-scale
#                           font smoothing, and the Japanese UI fonts ("MS UI Gothic",
#                           "ＭＳ 明朝", "MS Shell Dlg") drawn with Noto CJK copies
#                           whose line height is one em, as the Windows fonts have.
#                           Wine's own Marlett (Debian's fonts-wine) draws the
#                           title-bar buttons; the caption font is smoothed.
# Needs: Xvfb, openbox, wine, fonts-wine, fonts-noto-cjk, python3.

shot_root="$(cd "$(dirname "$0")/.." && pwd)"
xvfb_pid=""

start_x() {
  n="$1"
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
}

stop_x() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}

# A window manager (Openbox) on the display, which draws the Linux windows' frames
# and title bars.
wm_pid=""
start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
}

WINE=wine
command -v wine >/dev/null 2>&1 || WINE=wine64

# The user's name gives the profile folder, as a Windows sign-in does.
export USER=tanaka LOGNAME=tanaka
wine_user_home='C:\Users\tanaka'

# A LOGFONTW in hexadecimal: 12 pixels, normal weight, Shift_JIS, smoothed, the
# dialogs' sans-serif face.
caption_logfont() {
  python3 -c '
import struct
face = "Tarn Sans CJK JP".encode("utf-16-le").ljust(64, b"\0")
print(struct.pack("<iiiiiBBBBBBBB", -12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 4, 0).hex() + face.hex())'
}

prepare_wine_user() {
  [ -f /usr/share/wine/fonts/marlett.ttf ] ||
    echo "warning: no Marlett (apt-get install fonts-wine): the title-bar buttons show letters" >&2
  [ -f "$WINEPREFIX/system.reg" ] || $WINE wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts" "$WINEPREFIX/drive_c/users/tanaka/AppData/Local/Temp" \
    "$WINEPREFIX/drive_c/users/tanaka/Documents"
  for style in Serif Sans; do
    [ -f "$fonts/Tarn${style}CJK-Regular.ttc" ] ||
      python3 "$shot_root/scripts/siftguide-shotfont.py" \
        "$(fc-match -f '%{file}' "Noto $style CJK JP")" "$fonts/Tarn${style}CJK-Regular.ttc"
  done
  subst='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  $WINE reg add "$subst" /v "ＭＳ 明朝" /d "Tarn Serif CJK JP" /f >/dev/null 2>&1
  for font in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "ＭＳ Ｐゴシック" "ＭＳ ゴシック"; do
    $WINE reg add "$subst" /v "$font" /d "Tarn Sans CJK JP" /f >/dev/null 2>&1
  done
  desktop='HKCU\Control Panel\Desktop'
  $WINE reg add "$desktop" /v FontSmoothing /d 2 /f >/dev/null 2>&1
  $WINE reg add "$desktop" /v FontSmoothingType /t REG_DWORD /d 1 /f >/dev/null 2>&1
  $WINE reg add "$desktop" /v FontSmoothingGamma /t REG_DWORD /d 1000 /f >/dev/null 2>&1
  # The title bar: Wine's Marlett for its buttons, copied where every Wine finds it,
  # and a caption font that is smoothed (Wine draws a synthesised bold unsmoothed).
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/" 2>/dev/null || true
  $WINE reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v CaptionFont /t REG_BINARY \
    /d "$(caption_logfont)" /f >/dev/null 2>&1
  envkey='HKCU\Environment'
  for name in TEMP TMP; do
    $WINE reg add "$envkey" /v "$name" /d "$wine_user_home\\AppData\\Local\\Temp" /f >/dev/null 2>&1
  done
  wineserver -w || true
}
