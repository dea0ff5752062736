#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/.
#   scripts/fuzz.sh regress          run every target once over its corpus (what ./test does)
#   scripts/fuzz.sh run NAME SECONDS fuzz one target for that long; new inputs go to
#                                    build-fuzz/work-NAME, crashes to build-fuzz/found/NAME
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-regress}
# Inputs up to 4 MiB: large enough for run-length encoded bitmaps and JPEG headers that claim
# pictures of gigabytes, which is where readers run out of memory.
max_len=4194304
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPORUMERA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"
case "$mode" in
  regress)
    ran=0
    for t in build-fuzz/fuzz/fuzz_*; do
      [ -f "$t" ] && [ -x "$t" ] || continue
      name=$(basename "$t")
      corpus="fuzz/corpus/$name"
      [ -d "$corpus" ] || { echo "no corpus for $name" >&2; exit 1; }
      echo "-- $name"
      log="build-fuzz/regress-$name.log"
      if ! "$t" -runs=0 -max_len="$max_len" "$corpus" >"$log" 2>&1; then
        cat "$log" >&2
        echo "$name failed on its corpus" >&2
        exit 1
      fi
      tail -n 1 "$log"
      ran=$((ran + 1))
    done
    [ "$ran" -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; } ;;
  run)
    [ $# -eq 3 ] || { echo "usage: $0 run NAME SECONDS" >&2; exit 2; }
    name=$2; seconds=$3
    [ -x "build-fuzz/fuzz/$name" ] || { echo "no fuzz target $name" >&2; exit 2; }
    mkdir -p "build-fuzz/found/$name" "build-fuzz/work-$name"
    "build-fuzz/fuzz/$name" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="build-fuzz/found/$name/" "build-fuzz/work-$name" "fuzz/corpus/$name" ;;
  *) echo "usage: $0 regress | run NAME SECONDS" >&2; exit 2 ;;
esac
