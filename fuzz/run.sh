#!/usr/bin/env bash
# Builds the MS-NRBF reader fuzzer with clang (libFuzzer, address and undefined-behaviour
# sanitizers) and runs it. Separate from the CMake build, so the normal g++ build never
# needs clang.
#   fuzz/run.sh [SECONDS] [extra libFuzzer flags...]     default: 600 seconds
# Output: build-fuzz/ (binary, corpus, crash files, log) at the top of the tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
seconds="${1:-600}"
shift || true
mkdir -p "$out/corpus" "$out/artifacts"

sources=(
  "$root"/platform/serialization/*.cpp
  "$root/framework/shop/shop_save_data.cpp"
  "$root/framework/gallery/gallery_save_data.cpp"
  "$root/platform/core/log.cpp"
  "$root/platform/core/fs.cpp"
  "$root/fuzz/nrbf_reader_fuzz.cpp"
)
# shellcheck disable=SC2046
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $(pkg-config --cflags spdlog) "${sources[@]}" $(pkg-config --libs spdlog) \
  -o "$out/nrbf_reader_fuzz"

# Seeds: the files Mono wrote for the tests.
cp -n "$root"/tests/platform/serialization/fixtures/*.dat "$out/corpus/" 2>/dev/null || true

cd "$out"
./nrbf_reader_fuzz -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 \
  -dict="$root/fuzz/nrbf.dict" -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$@" corpus 2>&1 | tee "$out/fuzz.log" | grep -E "^#[0-9]+ +(DONE|pulse)|stat::|ERROR|SUMMARY" || true
echo "crash files: $(find "$out/artifacts" -type f | wc -l)"
