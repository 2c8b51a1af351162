#include "wav_writer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBits = 16;
constexpr std::uint32_t kHeaderBytes = 44;

void put16(std::uint8_t* p, std::uint16_t v) { p[0] = v & 0xFF, p[1] = v >> 8; }
void put32(std::uint8_t* p, std::uint32_t v) { put16(p, v & 0xFFFF), put16(p + 2, v >> 16); }

void header(std::uint8_t* h, std::uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, kChannels);
  put32(h + 24, kRate);
  put32(h + 28, kRate * kChannels * kBits / 8);
  put16(h + 32, kChannels * kBits / 8);
  put16(h + 34, kBits);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

}  // namespace

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::open(const char* path) {
  file_ = std::fopen(path, "wb");
  if (!file_) return false;
  std::uint8_t h[kHeaderBytes];
  header(h, 0);
  return std::fwrite(h, 1, kHeaderBytes, file_) == kHeaderBytes;
}

bool WavWriter::write(const std::int16_t* samples, int frames) {
  std::uint8_t bytes[4096];
  const int total = 2 * frames;
  for (int done = 0; done < total;) {
    const int n = std::min(total - done, static_cast<int>(sizeof bytes / 2));
    for (int i = 0; i < n; ++i) put16(bytes + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
    if (std::fwrite(bytes, 2, static_cast<std::size_t>(n), file_) != static_cast<std::size_t>(n)) failed_ = true;
    done += n;
  }
  dataBytes_ += static_cast<std::uint32_t>(total) * 2;
  return !failed_;
}

bool WavWriter::close() {
  std::uint8_t h[kHeaderBytes];
  header(h, dataBytes_);
  bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, kHeaderBytes, file_) == kHeaderBytes;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}
