#!/bin/sh
# Installs what the two builds and their tests need (Debian packages; run as root or
# with sudo available) and the Japanese locale that gives Wine code page 932.
# Does nothing that is already done, so it is cheap to run again.
set -e
PACKAGES="cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-x86-64 wine wine64 locales python3 time clang
  qt6-base-dev qt6-translations-l10n xvfb xauth fonts-noto-cjk imagemagick x11-apps pandoc weasyprint poppler-utils nsis dpkg-dev"
need=""
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || need="$need $p"
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if [ -n "$need" ]; then
  echo "Installing:$need"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
