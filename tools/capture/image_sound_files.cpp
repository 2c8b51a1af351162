#include "image_sound_files.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::size_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: about 6.7 hours of sound.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36u;

void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v & 0xFFFFu);
  put16(p + 2, v >> 16);
}

void wavHeader(std::uint8_t* h, std::uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, kChannels);
  put32(h + 24, kRate);
  put32(h + 28, kRate * kChannels * kBitsPerSample / 8);
  put16(h + 32, kChannels * kBitsPerSample / 8);
  put16(h + 34, kBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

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
  std::uint8_t h[kHeaderBytes];
  wavHeader(h, 0);
  failed_ = std::fwrite(h, 1, kHeaderBytes, file_) != kHeaderBytes;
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
  std::uint8_t h[kHeaderBytes];
  wavHeader(h, static_cast<std::uint32_t>(dataBytes_));
  bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, kHeaderBytes, file_) == kHeaderBytes;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) *error = path_ + ": could not be written (disk full?)";
  return ok;
}
