// image_sound_files.h: the files a capture writes itself. Frames go
// through the tools' shared PNG writer (png_file.h); the soundtrack is
// written here as it is played:
//
//     std::string why;
//     if (!writePngRgb("frame_00042.png", 640, 480, rgb, &why)) report(why);
//
//     WavFile wav;
//     wav.open("soundtrack.wav", &why);
//     wav.append(bytes, size);           // 16-bit stereo frames as played
//     wav.close(&why);                   // fills in the header sizes
//
// Both write nothing that depends on the time or the machine, so equal
// pictures and sound give equal files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "png_file.h"

// 44,100 Hz, 2 channels, signed 16-bit little-endian PCM.
class WavFile {
 public:
  WavFile() = default;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile();

  bool open(const std::string& path, std::string* error);
  // bytes already in the file's sample format; a failure shows at close.
  void append(const std::uint8_t* bytes, std::size_t size);
  bool close(std::string* error);
  std::uint64_t frames() const { return dataBytes_ / 4; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::uint64_t dataBytes_ = 0;
  bool failed_ = false;
};
