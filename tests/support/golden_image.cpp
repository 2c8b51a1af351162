/*
 * Compares a rendered image with a stored PNG and reports the outcome as a gtest assertion result.
 * The actual image is written to disk before anything is compared, so a failed test leaves a
 * picture to look at. In update mode the image replaces the reference instead, and no comparison
 * takes place.
 */
#include "support/golden_image.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ormel_test {

namespace {

std::string goldenPath(const GoldenSet& set, const std::string& name) {
  // Without the variable, references are looked up relative to the working directory.
  const char* source = std::getenv("ORMEL_SOURCE_DIR");
  return std::string(source ? source : ".") + "/" + set.folder + "/" + name + ".png";
}

}  // namespace

::testing::AssertionResult matchesGolden(const GoldenSet& set, const std::string& name, int width,
                                         int height, const std::vector<unsigned char>& rgb) {
  std::filesystem::create_directories("test-output");
  const std::string actualPath = "test-output/" + name + ".png";
  const std::string golden = goldenPath(set, name);
  writePngRgb(actualPath, width, height, rgb);
  // Only a value beginning with 1 switches updating on; an empty value or 0 still compares.
  if (const char* update = std::getenv("ORMEL_UPDATE_GOLDEN"); update && *update == '1') {
    if (!writePngRgb(golden, width, height, rgb))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }

  int goldenWidth = 0, goldenHeight = 0;
  const std::vector<unsigned char> reference = readPngRgb(golden, &goldenWidth, &goldenHeight);
  // An empty result counts as a missing reference. Together with the size check below, this
  // guarantees rgb is not empty when the mean divides by its size.
  if (reference.empty())
    return ::testing::AssertionFailure() << "no reference " << golden << "; review " << actualPath
                                         << " and copy it there";
  if (goldenWidth != width || goldenHeight != height || reference.size() != rgb.size())
    return ::testing::AssertionFailure() << name << ": size " << width << "x" << height
                                         << ", reference " << goldenWidth << "x" << goldenHeight;

  long total = 0;
  long differing = 0;
  int largest = 0;
  const std::size_t pixels = rgb.size() / 3;
  for (std::size_t p = 0; p < pixels; ++p) {
    bool noticeable = false;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(rgb[3 * p + c]) - int(reference[3 * p + c]));
      total += d;
      largest = std::max(largest, d);
      // A pixel counts once, however many of its channels exceed the limit.
      noticeable = noticeable || d > set.noticeable;
    }
    if (noticeable) ++differing;
  }
  // The mean is per channel, the share per pixel. Two pixels differing by 6 in one channel only
  // give a mean of 6 / 6 = 1 and, if 6 is noticeable, a share of 0.5. The mean catches a slight
  // shift everywhere, the share a strong local change.
  const double mean = double(total) / double(rgb.size());
  const double share = double(differing) / double(pixels);
  if (mean > set.maxMeanDifference || share > set.maxDifferingShare)
    return ::testing::AssertionFailure()
           << name << ": mean difference " << mean << ", " << share * 100.0
           << "% of the pixels differ noticeably, largest " << largest << "; see " << actualPath;
  return ::testing::AssertionSuccess();
}

}  // namespace ormel_test
