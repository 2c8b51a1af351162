#include "wav_writer.h"

#include <algorithm>

#include "wav_header.h"

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::open(const char* path) {
  file_ = std::fopen(path, "wb");
  if (!file_) return false;
  std::uint8_t h[kWavHeaderBytes];
  writeWavHeader(h, 0);
  return std::fwrite(h, 1, kWavHeaderBytes, file_) == kWavHeaderBytes;
}

bool WavWriter::write(const std::int16_t* samples, int frames) {
  std::uint8_t bytes[4096];
  const int total = 2 * frames;
  for (int done = 0; done < total;) {
    const int n = std::min(total - done, static_cast<int>(sizeof bytes / 2));
    for (int i = 0; i < n; ++i) putLe16(bytes + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
    if (std::fwrite(bytes, 2, static_cast<std::size_t>(n), file_) != static_cast<std::size_t>(n)) failed_ = true;
    done += n;
  }
  dataBytes_ += static_cast<std::uint32_t>(total) * 2;
  return !failed_;
}

bool WavWriter::close() {
  std::uint8_t h[kWavHeaderBytes];
  writeWavHeader(h, dataBytes_);
  bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, kWavHeaderBytes, file_) == kWavHeaderBytes;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}
