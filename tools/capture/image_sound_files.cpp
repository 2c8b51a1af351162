/*
 * Writes the soundtrack as a WAV file whose header is written twice: open puts down one for no
 * data, append counts the bytes, and close goes back to fill in the real size.
 */
#include "image_sound_files.h"

#include <cerrno>
#include <cstring>

#include "wav_header.h"

namespace {

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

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
  // A failure is remembered, later appends are ignored, and close reports it.
  if (dataBytes_ + size > kWavMaxDataBytes || std::fwrite(bytes, 1, size, file_) != size) failed_ = true;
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
  // fclose comes first in the expression so that the file is closed even after a failure; its own
  // result counts too, since buffered bytes may be written only then.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) *error = path_ + ": could not be written (disk full?)";
  return ok;
}
