/*
 * Loads and saves pictures through libpng and measures how far two of them differ. Both directions
 * use tightly packed 8-bit RGB rows, top row first, so pixel p starts at byte 3 * p for the
 * comparison as well. The comparison does not look at width or height, so a caller has to match
 * the sizes first.
 */
#include "scene/golden_image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace scene_test {

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool readPng(const std::string& path, Picture* picture) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this must be set before the reading calls. A
  // failure midway returns false but may leave the picture with a new size and only some rows
  // filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // These four conversions bring the accepted PNG formats to three 8-bit channels, which the row
  // size below counts on. They take effect through png_read_update_info, so they must come before
  // it.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_palette_to_rgb(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  picture->width = static_cast<int>(png_get_image_width(png, info));
  picture->height = static_cast<int>(png_get_image_height(png, info));
  const std::size_t row = static_cast<std::size_t>(picture->width) * 3;
  picture->rgb.assign(row * picture->height, 0);
  for (int y = 0; y < picture->height; ++y) png_read_row(png, &picture->rgb[row * y], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool writePng(const std::string& path, const Picture& picture) {
  // Opening for writing empties an existing file at once, even if a later step fails.
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
  for (int y = 0; y < picture.height; ++y) png_write_row(png, &picture.rgb[row * y]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Walks the pixels of a, so b needs at least as many. With a limit of 8, one pixel off by 10, 0
// and 3 gives a largest difference of 10, a mean of 13 / 3 and a far share of 1: a pixel counts
// once, and only above the limit. Empty pictures give zeros.
PictureDifference comparePictures(const Picture& a, const Picture& b, int channelLimit) {
  PictureDifference d;
  const std::size_t pixels = a.rgb.size() / 3;
  std::size_t far = 0;
  double sum = 0;
  for (std::size_t p = 0; p < pixels; ++p) {
    bool isFar = false;
    for (int c = 0; c < 3; ++c) {
      const int diff = std::abs(a.rgb[p * 3 + c] - b.rgb[p * 3 + c]);
      sum += diff;
      if (diff > d.largest) d.largest = diff;
      if (diff > channelLimit) isFar = true;
    }
    if (isFar) ++far;
  }
  if (pixels > 0) {
    d.meanAbsolute = sum / static_cast<double>(pixels * 3);
    d.farFraction = static_cast<double>(far) / static_cast<double>(pixels);
  }
  return d;
}

std::string goldenPath(const std::string& name) {
  const char* source = std::getenv("ORMEL_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/scene/golden/" + name + ".png";
}

}  // namespace scene_test
