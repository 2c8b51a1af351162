// wav_writer.h: 44.1 kHz 16-bit stereo PCM into a RIFF WAVE file.
//
//     WavWriter wav;
//     if (!wav.open("song.wav", &why)) ...;
//     wav.write(samples, frames);      // interleaved left, right
//     if (!wav.close(&why)) ...;       // fills in the header sizes, then names the file
//
// The file is written under a working name and appears as song.wav only
// when close succeeds (replacing_file.h); a failed or abandoned render
// leaves no file with a header that promises sound it does not hold.
#pragma once

#include <cstdint>
#include <string>

#include "replacing_file.h"

class WavWriter {
 public:
  bool open(const std::string& path, std::string* error);
  bool write(const std::int16_t* interleaved, int frames);
  bool close(std::string* error);

 private:
  ReplacingFile file_;
  std::string path_;
  std::uint32_t dataBytes_ = 0;
  bool failed_ = false;
};
