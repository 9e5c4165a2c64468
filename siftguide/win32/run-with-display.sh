#!/bin/sh
# Runs a Windows test program that opens windows: starts an X server of its own
# (Xvfb on a free display), runs the program under Wine (through wine-run.sh, in the
# Wine prefix TW_WINEPREFIX, which maps the dialogs' Japanese fonts to Noto CJK), and
# afterwards ends that prefix's Wine processes and the X server.
# Usage: run-with-display.sh <wine-run.sh> <program.exe> [arguments...]
wine_run="$1"
prog="$2"
shift 2
if [ -z "$TW_WINEPREFIX" ]; then
  TW_WINEPREFIX="$(cd "$(dirname "$prog")" && pwd)/wineprefix-siftguide"
fi
export TW_WINEPREFIX

wine_env() {
  env WINEPREFIX="$TW_WINEPREFIX" WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 \
    WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}

# A free display: the first number whose Xvfb starts and opens its socket.
xvfb_pid=""
start_xvfb() {
  command -v Xvfb >/dev/null 2>&1 || return 1
  n=90
  while [ "$n" -lt 160 ]; do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
      xvfb_pid=$!
      tries=0
      while [ "$tries" -lt 50 ]; do
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
          DISPLAY=":$n"
          export DISPLAY
          return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
        tries=$((tries + 1))
      done
      kill "$xvfb_pid" 2>/dev/null
      xvfb_pid=""
    fi
    n=$((n + 1))
  done
  return 1
}

# The dialogs' fonts ("ＭＳ 明朝", "MS UI Gothic") are not installed under Wine:
# substitute the Noto CJK fonts, once per prefix. There is no window manager, so
# Wine is told not to wait for one when a window goes (two seconds each time).
prepare_prefix() {
  if [ ! -f "$TW_WINEPREFIX/system.reg" ]; then
    mkdir -p "$TW_WINEPREFIX"
    wine_env wineboot -i >/dev/null 2>&1
  fi
  if [ ! -f "$TW_WINEPREFIX/.tarnwick-settings" ]; then
    key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    wine_env wine reg add "$key" /v "ＭＳ 明朝" /d "Noto Serif CJK JP" /f >/dev/null 2>&1 &&
      wine_env wine reg add "$key" /v "MS UI Gothic" /d "Noto Sans CJK JP" /f >/dev/null 2>&1 &&
      wine_env wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 &&
      touch "$TW_WINEPREFIX/.tarnwick-settings"
  fi
}

if ! start_xvfb; then
  echo "run-with-display.sh: no X server could be started; the window tests are skipped" >&2
  TW_NO_DISPLAY=1 sh "$wine_run" "$prog" "$@"
  exit $?
fi
prepare_prefix
sh "$wine_run" "$prog" "$@"
status=$?
wine_env wineserver -k >/dev/null 2>&1
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
