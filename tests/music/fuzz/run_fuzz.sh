#!/bin/sh
# run_fuzz.sh SECONDS: builds the song loader's fuzz target with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (any undefined
# operation ends the run as a crash) into its own directory and runs it for
# SECONDS seconds (default 30), starting from the test songs.
set -eu
duration=${1:-30}
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${MUSIC_FUZZ_DIR:-$root/build-music-fuzz}
mkdir -p "$out/corpus"

. "$root/tests/music/fuzz/synth_sources.sh"
sources=$synth_sources
flags="-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -I$root/src -I$root/tests"

clang++ $flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined $sources "$root/tests/music/fuzz/load_song_fuzz.cpp" \
  -o "$out/load_song_fuzz"
clang++ $flags "$root/tests/music/fuzz/write_seeds.cpp" "$root/tests/music/test_songs.cpp" \
  "$root/tests/music/song_block_builder.cpp" -o "$out/write_seeds"
"$out/write_seeds" "$out/corpus"

"$out/load_song_fuzz" -max_total_time="$duration" -max_len=16384 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
