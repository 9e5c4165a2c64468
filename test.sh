#!/bin/sh
# Runs the whole test suite: sets up the machine, then builds and tests the native
# Linux build, the Linux build with AddressSanitizer and UndefinedBehaviorSanitizer,
# the Windows x64 build under Wine (code page 932) and the threaded sort's tests
# with ThreadSanitizer, then makes the release packages and tests them installed.
set -e
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh" all
jobs="$(nproc 2>/dev/null || echo 2)"
for config in linux asan windows tsan; do
  echo "=== $config: build"
  "$root/scripts/build.sh" "$config"
  if [ "$config" = windows ]; then
    # Make the Wine prefix once before the tests, so that parallel tests do not race,
    # and keep its server running between them (it ends by itself 30 s after the last
    # test): a test started while the server of the one before is shutting down can
    # fail to start at all.
    (
      export WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all LC_ALL=ja_JP.UTF-8
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
      wineserver -p30 || true
    )
  fi
  echo "=== $config: test"
  if [ "$config" = tsan ]; then
    # ThreadSanitizer: only the tests that run the sort on several threads.
    (cd "$root/build/$config" && ctest --output-on-failure -j "$jobs" -R 'sortcore|threads')
    continue
  fi
  (cd "$root/build/$config" && ctest --output-on-failure -j "$jobs")
done
# The release made from the builds above (Windows installer and zip, Debian package),
# each installed and used as a user would: the installer under Wine, the package
# unpacked into a scratch root.
echo "=== release: packages"
"$root/scripts/release.sh"
"$root/packaging/debian/test-package.sh" "$root"/build/release/tarnwick_*.deb "$root/build/linux/package-test"
"$root/packaging/windows/test-installer.sh" "$root"/build/release/Tarnwick-*-setup.exe \
  "$root/build/windows/package-test"
# The fuzz targets (clang, libFuzzer): each one runs its corpus and fuzzes briefly.
echo "=== fuzz"
"$root/fuzz/run.sh"
echo "=== all tests passed"
