// wav_writer.h: 44.1 kHz 16-bit stereo PCM into a RIFF WAVE file.
//
//     WavWriter wav;
//     if (!wav.open("song.wav", &why)) ...;
//     if (!wav.fits(frames)) ...;      // the format's 4 GiB are full
//     wav.write(samples, frames);      // interleaved left, right
//     if (!wav.close(&why)) ...;       // fills in the header sizes, then names the file
//
// The file is written under a working name and appears as song.wav only
// when close succeeds (replacing_file.h); a failed or abandoned render
// leaves no file with a header that promises sound it does not hold. The
// header's sizes are 32-bit, so the writer takes no more than
// kWavMaxDataBytes of samples (a smaller limit can be given, for tests): a
// block that does not fit is refused whole, and the header always gives
// exactly the samples written.
#pragma once

#include <cstdint>
#include <string>

#include "replacing_file.h"
#include "wav_header.h"

class WavWriter {
 public:
  explicit WavWriter(std::uint64_t maxDataBytes = kWavMaxDataBytes) : maxDataBytes_(maxDataBytes) {}

  bool open(const std::string& path, std::string* error);
  // Whether `frames` more sample frames fit within the limit.
  bool fits(int frames) const;
  // False after a write error, or for a block that does not fit, which
  // then fails the whole file.
  bool write(const std::int16_t* interleaved, int frames);
  bool close(std::string* error);
  std::uint64_t dataBytes() const { return dataBytes_; }

 private:
  ReplacingFile file_;
  std::string path_;
  std::uint64_t maxDataBytes_;
  std::uint64_t dataBytes_ = 0;
  bool failed_ = false;
  bool full_ = false;
};
