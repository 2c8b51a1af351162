// The reference pictures' files through our own codec, where there is no
// PNG library (the Windows build).
#include <fstream>
#include <iterator>

#include "png_codec.h"
#include "support/golden_image.h"

namespace ormel_test {

namespace {

constexpr int kLevel = 6;

}  // namespace

// The whole picture is encoded in memory first, so the file only ever receives finished PNG bytes.
// A path that cannot be opened needs no check of its own: the stream stays failed and the result
// is false.
bool writePngRgb(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgb) {
  const std::vector<unsigned char> bytes =
      encodePng(width, height, 3, rgb.data(), kLevel, PngRowFilter::Up);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the test makes a failed write of buffered bytes count; the destructor would
  // swallow it.
  return bool(out.flush());
}

std::vector<unsigned char> readPngRgb(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  PngImage image;
  // Grey or RGBA files count as unreadable here, and a failure leaves *width and *height
  // untouched.
  if (!decodePng(bytes.data(), bytes.size(), &image, nullptr) || image.channels != 3) return {};
  *width = image.width;
  *height = image.height;
  return std::move(image.pixels);
}

}  // namespace ormel_test
