#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/.
#   scripts/fuzz.sh regress          run every target once over its corpus (what ./test does)
#   scripts/fuzz.sh run NAME SECONDS fuzz one target for that long
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-regress}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPORUMERA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"
case "$mode" in
  regress)
    for t in build-fuzz/fuzz/fuzz_*; do
      [ -x "$t" ] || continue
      name=$(basename "$t")
      corpus="fuzz/corpus/$name"
      [ -d "$corpus" ] || { echo "no corpus for $name" >&2; exit 1; }
      echo "-- $name"
      "$t" -runs=0 "$corpus" 2>&1 | tail -n 2
    done ;;
  run)
    name=$2; seconds=$3
    mkdir -p "build-fuzz/found/$name"
    "build-fuzz/fuzz/$name" -max_total_time="$seconds" -artifact_prefix="build-fuzz/found/$name/" \
      "build-fuzz/work-$name" "fuzz/corpus/$name" ;;
  *) echo "usage: $0 regress | run NAME SECONDS" >&2; exit 2 ;;
esac
