#!/bin/sh
# Installs the Debian packages that the builds need (run as root or with sudo
# available). Does nothing that is already done, so it is cheap to run again.
#
#   scripts/setup.sh quick   the Linux console programs and their sample sort:
#                            compiler, CMake, Ninja, GoogleTest, Python (what
#                            ./quickstart.sh installs)
#   scripts/setup.sh all     everything the whole test suite needs (the default,
#                            what ./test.sh and CI install): the above, plus Qt 6
#                            for the Linux wizard (with its Japanese
#                            translations), mingw-w64 and Wine with the
#                            Japanese locale for the Windows build, pandoc,
#                            WeasyPrint and poppler for the PDF manual, NSIS and
#                            dpkg-dev for the packages, lintian for the package
#                            test, clang for sanitizers and fuzzing, Xvfb,
#                            Openbox, Wine's fonts and ImageMagick for
#                            screenshots
#   scripts/setup.sh bench   what the benchmarks in bench/ use besides the quick
#                            set: GNU time, matplotlib for the plot of
#                            bench/report.sh, valgrind for the instruction
#                            counts of bench/compare_builds.sh
#
# It says which packages it installs before it installs them.
set -e
QUICK="cmake ninja-build g++ libgtest-dev googletest python3"
REST="g++-mingw-w64-x86-64 wine wine64 fonts-wine locales time clang qt6-base-dev qt6-translations-l10n xvfb
  xauth fonts-noto-cjk imagemagick x11-apps openbox qt6-qpa-plugins pandoc weasyprint
  poppler-utils nsis dpkg-dev lintian"
case "${1:-all}" in
  quick) PACKAGES="$QUICK" ;;
  all) PACKAGES="$QUICK $REST" ;;
  bench) PACKAGES="$QUICK time python3-matplotlib valgrind" ;;
  *) echo "usage: $0 [quick|all|bench]" >&2; exit 2 ;;
esac
need=""
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || need="$need $p"
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if [ -n "$need" ]; then
  echo "Installing Debian packages:$need"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need >/dev/null
fi
# The Japanese locale gives Wine code page 932 (the Windows build's tests).
[ "${1:-all}" = all ] || exit 0
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "Generating the locale ja_JP.UTF-8"
  $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
