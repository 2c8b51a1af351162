#include "image_sound_files.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "wav_header.h"

namespace {

// The RIFF sizes are 32-bit: about 6.7 hours of sound.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36u;

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

bool writePngRgb(const std::string& path, int width, int height, const unsigned char* rgb, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = reason(path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3);
  bool ok = info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  ok = std::fflush(file) == 0 && ok;
  const bool writeFailed = std::ferror(file) != 0;
  ok = std::fclose(file) == 0 && ok && !writeFailed;
  if (!ok) *error = path + ": could not be written";
  return ok;
}

WavFile::~WavFile() {
  if (file_) std::fclose(file_);
}

bool WavFile::open(const std::string& path, std::string* error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    *error = reason(path);
    return false;
  }
  std::uint8_t h[kWavHeaderBytes];
  writeWavHeader(h, 0);
  failed_ = std::fwrite(h, 1, kWavHeaderBytes, file_) != kWavHeaderBytes;
  dataBytes_ = 0;
  return true;
}

void WavFile::append(const std::uint8_t* bytes, std::size_t size) {
  if (!file_ || failed_) return;
  if (dataBytes_ + size > kMaxDataBytes || std::fwrite(bytes, 1, size, file_) != size) failed_ = true;
  dataBytes_ += size;
}

bool WavFile::close(std::string* error) {
  if (!file_) {
    *error = path_ + ": not open";
    return false;
  }
  std::uint8_t h[kWavHeaderBytes];
  writeWavHeader(h, static_cast<std::uint32_t>(dataBytes_));
  bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, kWavHeaderBytes, file_) == kWavHeaderBytes;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) *error = path_ + ": could not be written (disk full?)";
  return ok;
}
