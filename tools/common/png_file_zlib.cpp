// png_file.h over the project's own encoder (png_codec.h), for builds
// without a PNG library.
#include "png_file.h"

#include <vector>

#include "png_codec.h"
#include "replacing_file.h"

namespace {

constexpr int kSmallLevel = 9;
constexpr int kFastLevel = 1;

bool writePng(const std::string& path, int width, int height, int channels,
              const unsigned char* pixels, std::string* error, PngEncoding encoding) {
  const int level = encoding == PngEncoding::Fast ? kFastLevel : kSmallLevel;
  const std::vector<unsigned char> bytes =
      encodePng(width, height, channels, pixels, level, PngRowFilter::Up);
  // The error is optional here, as for the libpng writer.
  std::string why;
  if (replaceFile(path, bytes.data(), bytes.size(), &why)) return true;
  if (error) *error = why;
  return false;
}

}  // namespace

bool writePngRgba(const std::string& path, int width, int height, const unsigned char* rgba,
                  std::string* error, PngEncoding encoding) {
  return writePng(path, width, height, 4, rgba, error, encoding);
}

bool writePngRgb(const std::string& path, int width, int height, const unsigned char* rgb,
                 std::string* error, PngEncoding encoding) {
  return writePng(path, width, height, 3, rgb, error, encoding);
}

