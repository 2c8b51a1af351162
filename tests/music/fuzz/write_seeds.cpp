// Writes the test songs as the fuzzer's first corpus.
#include <cstdio>
#include <string>
#include <vector>

#include "music/song_block_builder.h"
#include "music/test_songs.h"

namespace {
// Both chorus modes with a depth and a rate far outside any song's range:
// the taps they give must still convert to whole samples.
std::vector<std::uint8_t> wildChorusSong() {
  TestSynth s;
  s.buses[0].slots[0] = ChorusRec{0.015f, 1e10f, 1.0f, 0.1f, -1.0f, 0.0f, 1};
  s.buses[1].slots[0] = ChorusRec{3e38f, -1e10f, 1e20f, 0.1f, 0.5f, 0.0f, 0};
  TestPatterns p;
  p.tracks = {{0, {{.pattern = 1}}}};
  p.patterns = {{1, 64, {}}};
  return buildBlock(s, p);
}
// A short song: order steps of 16 ticks, tracks of four and two steps, so
// that a render reaches the tracks' ends and the step after them.
std::vector<std::uint8_t> shortSong() {
  TestSynth s;
  TestPatterns p;
  p.stepUnits = 1;
  p.speed = 2;
  p.tracks = {{0, {{.pattern = 1}, {.pattern = 2}, {}, {.pattern = 1, .transpose = 7}}},
              {1, {{.pattern = 2, .transpose = 12}, {.pattern = 1}}}};
  p.patterns = {{1, 8, {{0, CellRec{0, 60, 200}}, {4, CellRec{1, 64, 160}}}},
                {2, 8, {{0, CellRec{0, 55, 200}}, {6, CellRec{0, 255}}}}};
  return buildBlock(s, p);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<std::vector<std::uint8_t>> seeds = {richTestSong(), plainTestSong(125), plainTestSong(90),
                                                             wildChorusSong(), shortSong()};
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
    std::fclose(f);
  }
  return 0;
}
