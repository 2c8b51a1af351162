// golden_image.h: reviewed reference pictures and a tolerant comparison.
//
// Pictures are RGB bytes, top row first. A golden test compares a fresh
// picture with the one under tests/scene/golden/; a new or differing
// picture is written to test-output/ in the build directory for review,
// and ORMEL_UPDATE_GOLDEN=1 in the environment replaces the golden file.
#pragma once

#include <string>
#include <vector>

namespace scene_test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

bool readPng(const std::string& path, Picture* picture);
bool writePng(const std::string& path, const Picture& picture);

// How far two same-sized pictures are apart.
struct PictureDifference {
  double meanAbsolute = 0;  // mean over all channels, in byte steps
  double farFraction = 0;   // share of pixels with a channel off by more than the limit
  int largest = 0;          // largest channel difference
};

PictureDifference comparePictures(const Picture& a, const Picture& b, int channelLimit);

// The golden file's path for a name, in the source tree.
std::string goldenPath(const std::string& name);

}  // namespace scene_test
