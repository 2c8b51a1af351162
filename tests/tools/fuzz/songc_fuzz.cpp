// libFuzzer target: any bytes as song source. Whatever the compiler
// accepts must load completely, decompile to source that compiles to the
// same block, and play finite samples through its first order steps, to
// its end when it is short (fuzz_render.h).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../../music/fuzz/fuzz_render.h"
#include "music/music_messages.h"
#include "music/song_loader.h"
#include "music/synth.h"
#include "song_block.h"
#include "song_text.h"

// The fuzzer shows no boxes: the loader's messages are dropped here.
void showMusicMessage(const char*, const char*) {}
void setMusicMessageSink(MusicMessageSink) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> block;
  try {
    block = songc::writeBlock(songc::parseSource(std::string(reinterpret_cast<const char*>(data), size)));
  } catch (const songc::SongError&) {
    return 0;  // refused, with a message: fine
  }
  Synth synth;
  SongLoad loaded = loadSong(synth, block.data(), block.size());
  if (!loaded.song || loaded.totalBytes != block.size()) __builtin_trap();
  if (songc::writeBlock(songc::parseSource(songc::printSource(songc::readBlock(block.data(), block.size())))) != block)
    __builtin_trap();
  fuzz_render::playForFuzzing(synth, *loaded.song, [](const float* left, const float* right, int samples) {
    for (int i = 0; i < samples; ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) __builtin_trap();
    }
  });
  return 0;
}
