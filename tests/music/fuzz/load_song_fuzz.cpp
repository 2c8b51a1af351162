// libFuzzer target: any bytes as a song block. Loading must never read
// outside the block, and a song that loads must render a few ticks.
#include <cstddef>
#include <cstdint>

#include "music/music_messages.h"
#include "music/sequencer.h"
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
  Sequencer sequencer(synth);
  sequencer.setTempo(loaded.song->tempo);
  sequencer.reset(loaded.song.get(), 0);
  float left[82688], right[82688];
  for (int t = 0; t < 3; ++t) {
    sequencer.tick();
    synth.render(left, right);
  }
  return 0;
}
