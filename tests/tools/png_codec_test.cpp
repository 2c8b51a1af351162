/*
 * Checks encodePng and decodePng against each other and against fixed expectations. Pixels from
 * pattern depend only on the size and channel count, so encoded files and decoded pictures can be
 * pinned by hash. The refusal test derives its bad files from a good one, and fixCrc renews a
 * chunk's checksum after an edit so that decodePng gets past the checksum to the fault under test.
 * Each refusal is matched by its exact message, so a file refused for another reason fails too.
 */
#include "png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/fnv1a.h"
#include "support/golden_image.h"

namespace {

using ormel_test::fnv1a;

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Without ORMEL_SOURCE_DIR the path is relative to the current directory, so the tests must then
// run from the source root.
std::string sourcePath(const std::string& relative) {
  const char* source = std::getenv("ORMEL_SOURCE_DIR");
  return std::string(source ? source : ".") + "/" + relative;
}

// A picture whose neighbouring bytes differ unevenly, so every row filter
// has something to predict and wraps around 255.
std::vector<unsigned char> pattern(int width, int height, int channels) {
  // The cast makes the whole product a std::size_t, so it is not computed in int.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>((i * 37u) ^ (i / 7u) ^ (i * i % 251u));
  return pixels;
}

// Rewrites a chunk's CRC after its bytes were changed on purpose.
void fixCrc(std::vector<unsigned char>& file, std::size_t chunk) {
  // PNG stores numbers with the highest byte first. The length counts the chunk's data only,
  // neither its type nor its CRC.
  const std::uint32_t length = std::uint32_t(file[chunk]) << 24 | std::uint32_t(file[chunk + 1]) << 16 |
                               std::uint32_t(file[chunk + 2]) << 8 | file[chunk + 3];
  // The CRC covers the four type bytes and the data but not the length field. For IHDR at 8 with
  // 13 data bytes, it is taken over 17 bytes from offset 12 and stored at 29 to 32.
  const auto crc = static_cast<std::uint32_t>(crc32(0, file.data() + chunk + 4, length + 4));
  for (int i = 0; i < 4; ++i)
    file[chunk + 8 + length + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}

constexpr std::size_t kHeaderChunk = 8;  // IHDR follows the signature

}  // namespace

TEST(PngCodec, WhatItWritesReadsBackExactly) {
  struct Case {
    int width, height, channels, level;
    PngRowFilter filter;
  };
  // The sizes run from a single pixel to rows of 640 * 3 = 1920 bytes, and both channel counts and
  // both row filters take part.
  const Case cases[] = {
      {1, 1, 3, 9, PngRowFilter::Up},    {7, 3, 3, 1, PngRowFilter::Up},
      {5, 4, 4, 9, PngRowFilter::None},  {64, 33, 4, 1, PngRowFilter::Up},
      {640, 2, 3, 6, PngRowFilter::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
    const std::vector<unsigned char> pixels = pattern(c.width, c.height, c.channels);
    const std::vector<unsigned char> file =
        encodePng(c.width, c.height, c.channels, pixels.data(), c.level, c.filter);
    PngImage image;
    std::string why;
    ASSERT_TRUE(decodePng(file.data(), file.size(), &image, &why)) << why;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_TRUE(image.pixels == pixels);
  }
}

// The same pixels give the same file on every platform (the same zlib),
// and a file that libpng reads where it is at hand.
TEST(PngCodec, FileBytesArePinned) {
  const std::vector<unsigned char> rgb = pattern(16, 9, 3);
  const std::vector<unsigned char> rgba = pattern(9, 16, 4);
  const std::vector<unsigned char> file = encodePng(16, 9, 3, rgb.data(), 9, PngRowFilter::Up);
  // The hash covers the compressed bytes, so a change in compression alters it even when the
  // pixels still decode alike.
  EXPECT_EQ(fnv1a(file), 0x6a839e59cef74181ull);
  EXPECT_EQ(fnv1a(encodePng(9, 16, 4, rgba.data(), 1, PngRowFilter::Up)), 0x4db1139f2889c18cull);

  const ScratchFolder scratch;
  const std::string path = (scratch.path / "pinned.png").string();
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // readPngRgb opens the path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  int width = 0, height = 0;
  EXPECT_TRUE(ormel_test::readPngRgb(path, &width, &height) == rgb);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 9);
}

// A reviewed picture written by libpng uses all five row filters; its
// pixels are pinned, and where libpng is at hand both readers agree.
TEST(PngCodec, ReadsTheReviewedPictures) {
  const std::string path = sourcePath("tests/scene/golden/travelling_cubes_3s_capture.png");
  const std::vector<unsigned char> file = readFile(path);
  PngImage image;
  std::string why;
  // A missing picture gives an empty vector, which decodePng refuses, so the failure names the
  // path.
  ASSERT_TRUE(decodePng(file.data(), file.size(), &image, &why)) << path << ": " << why;
  EXPECT_EQ(image.width, 256);
  EXPECT_EQ(image.height, 256);
  EXPECT_EQ(image.channels, 3);
  EXPECT_EQ(fnv1a(image.pixels), 0x194bc7081dbbbabdull);

  int width = 0, height = 0;
  EXPECT_TRUE(ormel_test::readPngRgb(path, &width, &height) == image.pixels);
}

TEST(PngCodec, RefusesWhatItCannotRead) {
  const std::vector<unsigned char> pixels = pattern(6, 5, 3);
  const std::vector<unsigned char> good = encodePng(6, 5, 3, pixels.data(), 9, PngRowFilter::Up);
  // Header bytes after the chunk's length and type: width 0..3, height 4..7,
  // depth 8, colour 9, compression 10, filter 11, interlace 12.
  const auto header = [&](std::size_t field, unsigned char value) {
    // The edit is made on a copy, because good is the base of the other cases as well.
    std::vector<unsigned char> file = good;
    file[kHeaderChunk + 8 + field] = value;
    fixCrc(file, kHeaderChunk);
    return file;
  };
  std::vector<unsigned char> badCrc = good;
  // The file ends with the 12 bytes of IEND, preceded by the image data's 4-byte CRC, so 20 from
  // the end is still data. The CRC is left stale here, as that mismatch is the case.
  badCrc[good.size() - 20] ^= 1;  // inside the image data
  std::vector<unsigned char> badFilter = encodePng(6, 5, 3, pixels.data(), 9, PngRowFilter::None);
  {
    // Replace the image data with rows whose filter byte is 5.
    std::vector<unsigned char> rows(5 * (6 * 3 + 1), 5);
    // compress2 takes size as the room available and sets it to the bytes used, hence the resize
    // afterwards. The input is 5 rows of 1 + 18 bytes, 95 in all.
    uLongf size = compressBound(rows.size());
    std::vector<unsigned char> packed(size);
    compress2(packed.data(), &size, rows.data(), rows.size(), 9);
    packed.resize(size);
    // Keeps the 8-byte signature and the whole IHDR chunk: 4 length, 4 type, 13 data and 4 CRC
    // bytes make 25.
    std::vector<unsigned char> file(good.begin(), good.begin() + kHeaderChunk + 25);
    const std::uint32_t n = static_cast<std::uint32_t>(packed.size());
    // The new chunk starts at its length field, which is the position fixCrc expects.
    const std::size_t chunk = file.size();
    file.insert(file.end(), {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                             static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    file.insert(file.end(), {'I', 'D', 'A', 'T'});
    file.insert(file.end(), packed.begin(), packed.end());
    // fixCrc overwrites the CRC in place and does not grow the file, so its four bytes must exist
    // first.
    file.insert(file.end(), 4, 0);
    fixCrc(file, chunk);
    // The last 12 bytes of good are its IEND chunk, which has no data.
    file.insert(file.end(), good.end() - 12, good.end());
    badFilter = file;
  }
  struct Case {
    const char* what;
    std::vector<unsigned char> file;
    std::string reason;
  };
  // Width 6 is stored as 0, 0, 0, 6, so clearing byte 3 makes it zero. Byte 4 is the height's
  // highest, so 0x7f there gives 0x7f000005 rows, while 6 in byte 7 claims one row more than the
  // five in the data.
  const Case cases[] = {
      {"empty", {}, "not a PNG file"},
      {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 5), "PNG file cut short"},
      {"damaged", badCrc, "PNG chunk damaged (CRC)"},
      {"16-bit", header(8, 16), "only 8-bit RGB and RGBA PNG images are read"},
      {"palette", header(9, 3), "only 8-bit RGB and RGBA PNG images are read"},
      {"interlaced", header(12, 1), "interlaced PNG images are not read"},
      {"zero width", header(3, 0), "PNG image size out of range"},
      {"huge height", header(4, 0x7f), "PNG image size out of range"},
      {"taller than its data", header(7, 6), "PNG image data damaged"},
      {"unknown row filter", badFilter, "unknown PNG row filter"},
  };
  for (const Case& c : cases) {
    PngImage image;
    std::string why;
    EXPECT_FALSE(decodePng(c.file.data(), c.file.size(), &image, &why)) << c.what;
    EXPECT_EQ(why, c.reason) << c.what;
    // A refusal must leave no pixels behind, even when the header was accepted and the rows failed
    // later.
    EXPECT_TRUE(image.pixels.empty()) << c.what;
  }
}
