// The reference pictures' files through libpng.
#include <png.h>

#include "support/golden_image.h"

namespace ormel_test {

// The zeroed struct with its version set is what libpng's simplified API requires before any call.
// The stride of 0 means tightly packed rows, top row first.
bool writePngRgb(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::vector<unsigned char> readPngRgb(const std::string& path, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // This must sit between the two read calls: the first fills in the file's own format, and
  // overriding it asks for conversion to RGB. PNG_IMAGE_SIZE depends on it too, so a 4 x 2 picture
  // needs 24 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return rgb;
}

}  // namespace ormel_test
