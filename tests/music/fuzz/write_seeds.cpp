// Writes the test songs as the fuzzer's first corpus.
#include <cstdio>
#include <string>
#include <vector>

#include "music/test_songs.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<std::vector<std::uint8_t>> seeds = {richTestSong(), plainTestSong(125), plainTestSong(90)};
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
    std::fclose(f);
  }
  return 0;
}
