#!/bin/sh
# Configures and builds one configuration: linux (default), asan or windows.
# The build folders are build/linux, build/asan and build/windows.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
config="${1:-linux}"
case "$config" in
  linux)   extra="" ;;
  asan)    extra="-DTW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" ;;
  windows) extra="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64-x86_64.cmake" ;;
  *) echo "usage: $0 [linux|asan|windows]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$config" -G Ninja $extra >/dev/null
ninja -C "$root/build/$config"
