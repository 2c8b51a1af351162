// libFuzzer target: any bytes as a song block. Loading must never read
// outside the block, and a song that loads must play through its first
// order steps, to its end when it is short (fuzz_render.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_render.h"
#include "music/music_messages.h"
#include "music/song_loader.h"
#include "music/synth.h"

// The fuzzer shows no boxes: the loader's messages are dropped here.
void showMusicMessage(const char*, const char*) {}
void setMusicMessageSink(MusicMessageSink) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Synth synth;
  SongLoad loaded = loadSong(synth, data, size);
  if (!loaded.song) return 0;
  if (loaded.totalBytes > size) __builtin_trap();
  fuzz_render::playForFuzzing(synth, *loaded.song, [](const float*, const float*, int) {});
  return 0;
}
