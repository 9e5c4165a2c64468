#!/bin/sh
# Builds a release into one folder: the Linux and Windows builds (scripts/build.sh;
# the Linux build also makes the user manual Tarnwick.pdf), the Windows installer and
# zip (NSIS; the PDF copied in from the Linux build) and the Debian package (CPack):
#
#   build/release/Tarnwick-<version>-setup.exe   Windows installer
#   build/release/Tarnwick-<version>-win64.zip   the same folder, for use without installing
#   build/release/tarnwick_<version>_<arch>.deb  Debian package
#   build/release/Tarnwick.pdf                   the user manual
#
# The version is the one of project(Tarnwick VERSION ...) in CMakeLists.txt.
# Other folders: TW_LINUX_BUILD, TW_WINDOWS_BUILD and TW_RELEASE_DIR (defaults
# build/linux, build/windows and build/release).
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${TW_LINUX_BUILD:-$root/build/linux}"
windows="${TW_WINDOWS_BUILD:-$root/build/windows}"
release="${TW_RELEASE_DIR:-$root/build/release}"

for tool in makensis cpack dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "release.sh: $tool is missing: run scripts/setup.sh all" >&2
    exit 1
  fi
done

echo "=== release: Linux build"
"$root/scripts/build.sh" linux "$linux"
if [ ! -f "$linux/bin/Tarnwick.pdf" ]; then
  echo "release.sh: Tarnwick.pdf was not built (pandoc, weasyprint, poppler-utils): run scripts/setup.sh all" >&2
  exit 1
fi
echo "=== release: Windows build"
"$root/scripts/build.sh" windows "$windows"

echo "=== release: Windows installer and zip"
cmake -B "$windows" -DTW_PACKAGE_PDF="$linux/bin/Tarnwick.pdf" >/dev/null
ninja -C "$windows" windows_package

echo "=== release: Debian package"
rm -rf "$linux/package"
(cd "$linux" && cpack -G DEB >/dev/null)

rm -rf "$release"
mkdir -p "$release"
cp "$windows"/package/*.exe "$windows"/package/*.zip "$linux"/package/*.deb "$linux/bin/Tarnwick.pdf" \
  "$release/"
echo "=== release: $release"
ls -l "$release"
