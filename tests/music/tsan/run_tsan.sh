#!/bin/sh
# run_tsan.sh: builds the streaming test with ThreadSanitizer into its own
# directory and runs it; any data race fails the run.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${MUSIC_TSAN_DIR:-$root/build-music-tsan}
mkdir -p "$out"

sources=""
for f in "$root"/src/music/*.cpp; do
  case "$f" in */music_messages.cpp) ;; *) sources="$sources $f" ;; esac
done
for f in core/runtime_rand core/debug_output posix/debug_string_posix sdl/sound_device_sdl virtual/virtual_sound_device \
         posix/thread_posix sdl/progress_window_sdl; do
  sources="$sources $root/src/platform/$f.cpp"
done

g++ -std=c++20 -O1 -g -ffp-contract=off -fsanitize=thread -I"$root/src" -I"$root/tests" $(sdl2-config --cflags) \
  $sources "$root/tests/music/test_songs.cpp" "$root/tests/music/song_block_builder.cpp" \
  "$root/tests/music/tsan/streaming_tsan_test.cpp" $(sdl2-config --libs) -pthread -o "$out/streaming_tsan_test"

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" SDL_AUDIODRIVER=dummy \
  "$out/streaming_tsan_test"
