// The WAV writer's 32-bit sizes: it takes whole blocks up to the format's
// limit and refuses the block that would pass it, so the header always
// gives exactly the samples in the file. A writer with a tiny limit shows
// the arithmetic on real files without writing 4 GiB.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_tool.h"
#include "wav_header.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

TEST(WavWriter, TheLimitIsTheLastWholeSampleFrameA32BitRiffSizeHolds) {
  // 36 + data must fit in 32 bits, in whole 4-byte frames.
  EXPECT_EQ(kWavMaxDataBytes, 4294967256u);
  const int frames = static_cast<int>(kWavMaxDataBytes / 4);
  const WavWriter wav;
  EXPECT_TRUE(wav.fits(frames));
  EXPECT_FALSE(wav.fits(frames + 1));
  EXPECT_TRUE(wav.fits(0));
}

TEST(WavWriter, ABlockPastTheLimitIsRefusedAndTheHeaderMatchesTheData) {
  ScratchFolder folder;
  const std::vector<std::int16_t> block(2 * 3, 0x1234);  // three stereo frames
  struct Case {
    int blocks;              // three-frame blocks offered
    bool committed;          // the file takes its name
    std::uint32_t dataBytes;
  };
  // A limit of 8 frames: two blocks fit, the third would pass it.
  const Case cases[] = {{2, true, 24}, {3, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    const fs::path path = folder.path / ("blocks" + std::to_string(c.blocks) + ".wav");
    WavWriter wav(8 * kWavFrameBytes);
    std::string why;
    ASSERT_TRUE(wav.open(path.string(), &why)) << why;
    for (int b = 0; b < c.blocks; ++b) EXPECT_EQ(wav.write(block.data(), 3), b < 2);
    EXPECT_EQ(wav.close(&why), c.committed) << why;
    ASSERT_EQ(fs::exists(path), c.committed);
    if (!c.committed) {
      EXPECT_NE(why.find("4 GiB"), std::string::npos) << why;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), kWavHeaderBytes + c.dataBytes);
    EXPECT_EQ(le32(bytes, 4), 36 + c.dataBytes);
    EXPECT_EQ(le32(bytes, 40), c.dataBytes);
  }
  EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"blocks2.wav"});
}

}  // namespace
