/*
 * Encodes 8-bit pixels through libpng into a ReplacingFile, so the target changes only after a
 * complete encode and a successful commit. The two public functions differ only in bytes per pixel
 * and colour type; both go through writePng, which creates the libpng structs, builds the row
 * table and calls encode. An error inside libpng goes to onPngError, jumps back into encode and
 * comes out as false, with the text left in writePng's message string.
 */
#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "replacing_file.h"

namespace {

constexpr int kBitDepth = 8;
constexpr int kFastLevel = 1;

// libpng reports errors by longjmp; the message is kept for the caller.
void onPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  // libpng requires that an error handler does not return, so this jump to the setjmp in encode is
  // the only way out.
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Everything that must outlive the setjmp frame lives here, outside it.
struct PngFile {
  // Borrowed from the ReplacingFile in writePng, which closes it; the destructor here frees only
  // the libpng structs.
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~PngFile() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

bool encode(PngFile& out, int width, int height, int colorType, PngEncoding encoding, png_bytep* rows) {
  // The jump back runs no destructors, so encode itself holds no owning objects; the row table and
  // the structs belong to writePng.
  if (setjmp(png_jmpbuf(out.png))) return false;
  png_init_io(out.png, out.file);
  if (encoding == PngEncoding::Fast) {
    png_set_compression_level(out.png, kFastLevel);
    png_set_filter(out.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  }
  png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), kBitDepth, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(out.png, out.info);
  png_write_image(out.png, rows);
  png_write_end(out.png, nullptr);
  return true;
}

bool writePng(const std::string& path, int width, int height, int bytesPerPixel, int colorType,
              const unsigned char* pixels, std::string* error, PngEncoding encoding) {
  std::string why;
  ReplacingFile file;
  if (!file.open(path, &why)) {
    if (error) *error = why;
    return false;
  }
  PngFile out;
  out.file = file.stream();
  std::string message = "cannot encode PNG";
  out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onPngError, onPngWarning);
  if (out.png) out.info = png_create_info_struct(out.png);
  if (!out.png || !out.info) {
    if (error) *error = path + ": out of memory";
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // Widened before multiplying. An RGB image 256 pixels wide has a stride of 768, so row 2 starts
  // at byte 1536.
  const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + stride * y);

  if (!encode(out, width, height, colorType, encoding, rows.data())) {
    if (error) *error = path + ": " + message;
    return false;
  }
  if (!file.commit(&why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

}  // namespace

bool writePngRgba(const std::string& path, int width, int height, const unsigned char* rgba,
                  std::string* error, PngEncoding encoding) {
  return writePng(path, width, height, 4, PNG_COLOR_TYPE_RGBA, rgba, error, encoding);
}

bool writePngRgb(const std::string& path, int width, int height, const unsigned char* rgb,
                 std::string* error, PngEncoding encoding) {
  return writePng(path, width, height, 3, PNG_COLOR_TYPE_RGB, rgb, error, encoding);
}

