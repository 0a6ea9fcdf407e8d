#!/usr/bin/env bash
# Builds a libFuzzer target with clang (address and undefined-behaviour sanitizers) in the
# CMake build with SHIELDFALL_FUZZ (build-fuzz/, apart from the g++ build) and runs it.
#   fuzz/run.sh [TARGET] [SECONDS] [extra libFuzzer flags...]
#     TARGET   nrbf_reader (default): the MS-NRBF reader and the two save records
#              scene_loader: scene, blueprint and data-asset files, alive in physics and navigation
#              nav_cache: the navigation-mesh cache reader, and Detour on what it lets through
#     SECONDS  default 600
# Output: build-fuzz/TARGET/ (binary, corpus, crash files, log) at the top of the tree, and
# a closing line with the executions, the coverage and the number of crash files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="nrbf_reader"
if [[ $# -gt 0 && ! "$1" =~ ^[0-9]+$ ]]; then
  target="$1"
  shift
fi
seconds="${1:-600}"
shift || true
out="$root/build-fuzz/$target"
mkdir -p "$out/corpus" "$out/artifacts"

dict=()
case "$target" in
  nrbf_reader)
    max_len=8192
    dict=(-dict="$root/fuzz/nrbf.dict")
    # Seeds: the files Mono wrote for the tests.
    cp -n "$root"/tests/platform/serialization/fixtures/*.dat "$out/corpus/" 2>/dev/null || true
    ;;
  scene_loader)
    max_len=327680  # room for the seeds 20,001 objects deep (15 bytes a level)
    dict=(-dict="$root/fuzz/json.dict")
    # Seeds: the target's own small scenes, and the game's real data files.
    cp -n "$root"/assets/blueprints/*.json "$root"/assets/data/*.json "$out/corpus/" 2>/dev/null || true
    ;;
  nav_cache)
    max_len=65536  # seeds: real bakes, which the target writes itself
    ;;
  replay_reader)
    max_len=16384
    ;;
  *)
    echo "fuzz/run.sh: unknown target '$target' (nrbf_reader, scene_loader, nav_cache, replay_reader)" >&2
    exit 2
    ;;
esac

# The CMake build with SHIELDFALL_FUZZ, by clang, in build-fuzz/ (only what the target needs).
build="$root/build-fuzz"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DSHIELDFALL_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${target}_fuzz" >/dev/null
cp "$build/fuzz/${target}_fuzz" "$out/"

cd "$out"
# Errors the inputs provoke go to the log of each file; stderr is closed to the target
# (-close_fd_mask=2), libFuzzer's own lines and crash reports still come through.
FUZZ_SEED_DIR="$out/corpus" ./"${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 \
  -timeout=10 -close_fd_mask=2 "${dict[@]}" -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$@" corpus 2>&1 | tee "$out/fuzz.log" | grep -E "^#[0-9]+[[:space:]]+(DONE|pulse)|stat::|ERROR|SUMMARY" || true
# libFuzzer separates the execution count from its fields with a tab.
done_line="$(grep -E "^#[0-9]+[[:space:]]+DONE" "$out/fuzz.log" | tail -1 || true)"
execs="$(sed -nE 's/^stat::number_of_executed_units:[[:space:]]*([0-9]+).*/\1/p' "$out/fuzz.log" | tail -1)"
cov="$(sed -nE 's/.*[[:space:]]cov: ([0-9]+).*/\1/p' <<<"$done_line")"
ft="$(sed -nE 's/.*[[:space:]]ft: ([0-9]+).*/\1/p' <<<"$done_line")"
echo "$target: ${execs:-?} executions in $seconds s, coverage ${cov:-?} edges, ${ft:-?} features, crash files: $(find "$out/artifacts" -type f | wc -l)"
