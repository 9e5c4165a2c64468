#!/bin/sh
# Runs a Windows test program under Wine with a Wine prefix inside the build folder
# and a Japanese locale, so that the ANSI code page is 932 as on the users' machines.
# The prefix folder is taken from TW_WINEPREFIX (set by ctest) or made beside the program.
prog="$1"
shift
if [ -z "$TW_WINEPREFIX" ]; then
  TW_WINEPREFIX="$(cd "$(dirname "$prog")" && pwd)/wineprefix"
fi
export WINEPREFIX="$TW_WINEPREFIX"
export WINEDEBUG=-all
export LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE=wine
command -v wine64 >/dev/null 2>&1 && [ ! -x "$(command -v wine 2>/dev/null)" ] && WINE=wine64
exec "$WINE" "$prog" "$@"
