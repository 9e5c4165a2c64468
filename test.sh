#!/bin/sh
# Runs the whole test suite: sets up the machine, then builds and tests the native
# Linux build, the Linux build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows x64 build under Wine (code page 932).
set -e
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
for config in linux asan windows; do
  echo "=== $config: build"
  "$root/scripts/build.sh" "$config"
  if [ "$config" = windows ]; then
    # Make the Wine prefix once before the tests, so that parallel tests do not race.
    WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 \
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  fi
  echo "=== $config: test"
  (cd "$root/build/$config" && ctest --output-on-failure -j "$jobs")
done
# The fuzz targets (clang, libFuzzer): each one runs its corpus and fuzzes briefly.
echo "=== fuzz"
"$root/fuzz/run.sh"
echo "=== all tests passed"
