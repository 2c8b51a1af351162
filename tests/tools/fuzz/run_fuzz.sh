#!/bin/sh
# run_fuzz.sh SECONDS: builds the song compiler's fuzz target with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into its own
# directory and runs it for SECONDS seconds (default 30), starting from the
# shipped song and the compiler's keywords.
set -eu
duration=${1:-30}
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${SONGC_FUZZ_DIR:-$root/build-songc-fuzz}
mkdir -p "$out/corpus"

# The synthesizer as the song loader's fuzz target builds it.
. "$root/tests/music/fuzz/synth_sources.sh"
sources=$synth_sources
for f in song_block song_text_parse song_text_print; do sources="$sources $root/tools/songc/$f.cpp"; done
flags="-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -I$root/src -I$root/tools/songc"

clang++ $flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined $sources \
  "$root/tests/tools/fuzz/songc_fuzz.cpp" -o "$out/songc_fuzz"
cp "$root/content/ormel.song" "$out/corpus/ormel.song"

"$out/songc_fuzz" -max_total_time="$duration" -max_len=16384 -rss_limit_mb=2048 \
  -dict="$root/tests/tools/fuzz/songc.dict" -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus"
