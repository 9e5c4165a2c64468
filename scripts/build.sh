#!/bin/sh
# Configures and builds one configuration: linux (default), asan, windows or tsan.
# The build folders are build/linux, build/asan and build/windows, or the folder
# given after the configuration.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
config="${1:-linux}"
case "$config" in
  linux)   extra="" ;;
  asan)    extra="-DTW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" ;;
  windows) extra="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64-x86_64.cmake" ;;
  # ThreadSanitizer: only the programs and the tests that run threads.
  tsan)    extra="-DTW_TSAN=ON -DCMAKE_BUILD_TYPE=Debug"
           targets="Rowsift Rowweave Linesift Lineweave sortcore_test sort_threads_test" ;;
  *) echo "usage: $0 [linux|asan|windows|tsan] [build-folder]" >&2; exit 2 ;;
esac
dir="${2:-$root/build/$config}"
cmake -S "$root" -B "$dir" -G Ninja $extra >/dev/null
ninja -C "$dir" ${targets:-}
