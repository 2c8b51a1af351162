/*
 * Stores frames as PNGs through libpng's simplified API and judges a new frame against its stored
 * reference. matchesGolden writes the given picture out before anything can fail, then either
 * replaces the reference or loads it and measures the difference. Sizes must agree exactly; after
 * that, one limit catches strong local changes and the other a weak change spread over the frame.
 */
#include "golden_image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// A channel that moves by more than this counts as a differing pixel.
constexpr int kNoticeable = 48;
// At most this share of the pixels may differ noticeably ...
constexpr double kMaxDifferingShare = 0.01;
// ... and the mean absolute difference per channel stays below this.
constexpr double kMaxMeanDifference = 2.0;

// Without ORMEL_SOURCE_DIR the path is relative to the working directory.
std::string goldenPath(const std::string& name) {
  const char* source = std::getenv("ORMEL_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/effects/golden/" + name + ".png";
}

}  // namespace

bool writePngRgb(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 means rows packed without padding, so rgb must hold width * height * 3
  // bytes.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// width and height are written only on success.
std::vector<unsigned char> readPngRgb(const std::string& path, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set after the header is read, because that step fills in the file's own format; PNG_IMAGE_SIZE
  // depends on this value.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return rgb;
}

::testing::AssertionResult matchesGolden(const std::string& name, int width, int height,
                                         const std::vector<unsigned char>& rgb) {
  std::filesystem::create_directories("test-output");
  const std::string actualPath = "test-output/" + name + ".png";
  writePngRgb(actualPath, width, height, rgb);
  // Only the variable's presence counts, so even a value of 0 replaces the reference.
  if (std::getenv("ORMEL_UPDATE_GOLDEN")) {
    if (!writePngRgb(goldenPath(name), width, height, rgb))
      return ::testing::AssertionFailure() << "cannot write " << goldenPath(name);
    return ::testing::AssertionSuccess();
  }

  int goldenWidth = 0, goldenHeight = 0;
  const std::vector<unsigned char> golden = readPngRgb(goldenPath(name), &goldenWidth, &goldenHeight);
  if (golden.empty()) return ::testing::AssertionFailure() << "no reference " << goldenPath(name);
  // Passing this check keeps the indexing below in range, and as golden is not empty, the divisors
  // are above zero.
  if (goldenWidth != width || goldenHeight != height || golden.size() != rgb.size())
    return ::testing::AssertionFailure() << "size " << width << "x" << height << ", reference "
                                         << goldenWidth << "x" << goldenHeight;

  long total = 0;
  long differing = 0;
  const std::size_t pixels = rgb.size() / 3;
  for (std::size_t p = 0; p < pixels; ++p) {
    bool noticeable = false;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(rgb[3 * p + c]) - int(golden[3 * p + c]));
      total += d;
      noticeable = noticeable || d > kNoticeable;
    }
    if (noticeable) ++differing;
  }
  const double mean = double(total) / double(rgb.size());
  const double share = double(differing) / double(pixels);
  // In a 640 x 480 frame, 3,073 pixels off by 49 in one channel fail by share although the mean is
  // only about 0.16; every channel off by 3 fails by mean although no pixel counts as differing.
  if (mean > kMaxMeanDifference || share > kMaxDifferingShare)
    return ::testing::AssertionFailure()
           << name << ": mean difference " << mean << ", " << share * 100.0
           << "% of the pixels differ noticeably; see " << actualPath;
  return ::testing::AssertionSuccess();
}
