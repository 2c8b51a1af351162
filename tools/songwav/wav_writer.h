// wav_writer.h: 44.1 kHz 16-bit stereo PCM into a RIFF WAVE file.
//
//     WavWriter wav;
//     if (!wav.open("song.wav")) ...;
//     wav.write(samples, frames);      // interleaved left, right
//     if (!wav.close()) ...;           // fills in the header sizes
#pragma once

#include <cstdint>
#include <cstdio>

class WavWriter {
 public:
  ~WavWriter();
  bool open(const char* path);
  bool write(const std::int16_t* interleaved, int frames);
  bool close();

 private:
  std::FILE* file_ = nullptr;
  std::uint32_t dataBytes_ = 0;
  bool failed_ = false;
};
