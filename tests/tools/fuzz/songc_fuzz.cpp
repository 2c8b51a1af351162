// libFuzzer target: any bytes as song source. Whatever the compiler
// accepts must load completely, decompile to source that compiles to the
// same block, and render a few ticks of finite samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/music_messages.h"
#include "music/sequencer.h"
#include "music/song_loader.h"
#include "music/synth.h"
#include "song_block.h"
#include "song_text.h"

// The fuzzer shows no boxes: the loader's messages are dropped here.
void showMusicMessage(const char*, const char*) {}
void setMusicMessageSink(MusicMessageSink) {}

namespace {
constexpr int kTicks = 3;
// The longest block of any tempo: 2646000 / (1 * 32) samples.
constexpr int kMaxBlock = 82688;
float left[kMaxBlock], right[kMaxBlock];
}  // namespace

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
  Sequencer sequencer(synth);
  sequencer.setTempo(loaded.song->tempo);
  sequencer.reset(loaded.song.get(), 0);
  for (int t = 0; t < kTicks; ++t) {
    sequencer.tick();
    synth.render(left, right);
    for (int i = 0; i < sequencer.samplesPerTick(); ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) __builtin_trap();
    }
  }
  return 0;
}
