/*
 * Streams samples to disk behind a header of size zero, which close overwrites once the length is
 * known. The flags full_ and failed_ stay set until the next open, and either one makes close
 * discard the file.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

bool WavWriter::open(const std::string& path, std::string* error) {
  path_ = path;
  dataBytes_ = 0;
  full_ = false;
  if (!file_.open(path, error)) return false;
  std::uint8_t h[kWavHeaderBytes];
  writeWavHeader(h, 0);
  // A failure here still returns true from open; write and close report it.
  failed_ = std::fwrite(h, 1, kWavHeaderBytes, file_.stream()) != kWavHeaderBytes;
  return true;
}

bool WavWriter::fits(int frames) const {
  // Subtracting avoids overflow, and cannot wrap because dataBytes_ grows only by blocks that
  // passed this test.
  return frames >= 0 && static_cast<std::uint64_t>(frames) * kWavFrameBytes <= maxDataBytes_ - dataBytes_;
}

bool WavWriter::write(const std::int16_t* samples, int frames) {
  if (!fits(frames)) {
    full_ = true;
    return false;
  }
  std::uint8_t bytes[4096];
  const int total = kWavChannels * frames;
  for (int done = 0; done < total && !failed_;) {
    // At most 2048 samples per pass, so 5000 go out as 2048, 2048 and 904.
    const int n = std::min(total - done, static_cast<int>(sizeof bytes / 2));
    for (int i = 0; i < n; ++i) putLe16(bytes + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
    if (std::fwrite(bytes, 2, static_cast<std::size_t>(n), file_.stream()) != static_cast<std::size_t>(n)) {
      failed_ = true;
    }
    done += n;
  }
  // Counted even after a failed fwrite, but close then never writes this size.
  dataBytes_ += static_cast<std::uint64_t>(frames) * kWavFrameBytes;
  return !failed_;
}

bool WavWriter::close(std::string* error) {
  std::uint8_t h[kWavHeaderBytes];
  writeWavHeader(h, static_cast<std::uint32_t>(dataBytes_));
  std::FILE* f = file_.stream();
  if (full_) {
    *error = path_ + ": more sound than the 4 GiB a WAV file holds";
    file_.discard();
    return false;
  }
  if (failed_ || !f || std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, kWavHeaderBytes, f) != kWavHeaderBytes) {
    *error = path_ + ": " + std::strerror(errno ? errno : EIO);
    file_.discard();
    return false;
  }
  return file_.commit(error);
}
