#!/bin/sh
# Builds the libFuzzer targets (clang, folder build/fuzz) and runs each one for a
# bounded time, starting from its seed corpus in fuzz/corpus/<target>/. Every input of
# the corpus runs first, so the corpus doubles as the targets' regression inputs. New
# inputs the fuzzer finds go to a scratch folder, never into the corpus. Exits with 1
# when any target crashes or reports a fault; its log is printed and the input that did
# it is kept in build/fuzz/artifacts/.
#
# Usage: fuzz/run.sh [seconds per target] [target...]
#   seconds: default 20 (or FUZZ_SECONDS); targets: default all of them.
#   FUZZ_BUILD names another build folder.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build/fuzz}"
seconds="${1:-${FUZZ_SECONDS:-20}}"
[ $# -gt 0 ] && shift
targets="${*:-keytext csvrecords lines mergeinput order}"
jobs="$(nproc 2>/dev/null || echo 2)"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTW_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" -j "$jobs" fuzzers

work="$(mktemp -d "${TMPDIR:-/tmp}/twfuzzrun.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The targets make their scratch folders here, so that none outlives a crash.
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
artifacts="$build/artifacts"
mkdir -p "$artifacts"
status=0
for target in $targets; do
  echo "=== fuzz: $target, $seconds s"
  mkdir -p "$work/$target"
  if "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=30 \
    -rss_limit_mb=3072 -artifact_prefix="$artifacts/$target-" \
    "$work/$target" "$root/fuzz/corpus/$target" >"$work/$target.log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" || tail -n 2 "$work/$target.log"
  else
    tail -n 60 "$work/$target.log"
    echo "=== fuzz: $target FAILED (input kept in $artifacts)"
    status=1
  fi
done
exit $status
