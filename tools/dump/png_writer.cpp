/*
 * Writes RGBA pixels as a PNG through libpng, and plain bytes through stdio. Both writers open the
 * target path itself, so its former content is gone as soon as the open succeeds. For a PNG,
 * writePngRgba owns the file, the structs and the row table, while encode makes the libpng calls
 * that may jump out on an error.
 */
#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kBitDepth = 8;

std::string systemReason(const std::string& path) { return path + ": " + std::strerror(errno); }

// libpng reports errors by longjmp; the message is kept for the caller.
void onPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Everything that must outlive the setjmp frame lives here, outside it.
struct PngFile {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;

  // Runs on every return from writePngRgba, including those where only some members were set,
  // hence the null tests.
  ~PngFile() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

bool encode(PngFile& out, int width, int height, png_bytep* rows) {
  // Returns 0 when first called and nonzero when onPngError jumps back here, which turns a libpng
  // error into a plain false.
  if (setjmp(png_jmpbuf(out.png))) return false;
  png_init_io(out.png, out.file);
  png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), kBitDepth, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(out.png, out.info);
  png_write_image(out.png, rows);
  png_write_end(out.png, nullptr);
  return true;
}

}  // namespace

bool writePngRgba(const std::string& path, int width, int height, const unsigned char* rgba,
                  std::string* error) {
  PngFile out;
  out.file = std::fopen(path.c_str(), "wb");
  if (!out.file) {
    if (error) *error = systemReason(path);
    return false;
  }
  // This text remains if encoding fails without a message; onPngError overwrites it through the
  // pointer passed below.
  std::string message = "cannot encode PNG";
  out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onPngError, onPngWarning);
  if (out.png) out.info = png_create_info_struct(out.png);
  if (!out.png || !out.info) {
    if (error) *error = path + ": out of memory";
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  const std::size_t stride = static_cast<std::size_t>(width) * kBytesPerPixel;
  // libpng takes non-const row pointers, but writing without transformations only reads them, so
  // the caller's pixels stay unchanged.
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgba + stride * y);

  if (!encode(out, width, height, rows.data())) {
    if (error) *error = path + ": " + message;
    return false;
  }
  // Pushes out what stdio still buffers, so that a write error shows here; the destructor's fclose
  // result is not looked at.
  if (std::fflush(out.file) != 0) {
    if (error) *error = systemReason(path);
    return false;
  }
  return true;
}

bool writeRawFile(const std::string& path, const unsigned char* bytes, std::size_t size,
                  std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = systemReason(path);
    return false;
  }
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  // Closed even after a short write, so the handle is released either way; the close can also
  // reveal an error in writing the buffered rest.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    if (error) *error = systemReason(path);
    return false;
  }
  return true;
}
