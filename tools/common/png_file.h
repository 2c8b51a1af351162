// png_file.h: 8-bit RGB or RGBA images and raw bytes to files.
//
// The dump tool writes every texture twice, a PNG to look at and the raw
// bytes to compare exactly; the capture tool writes its frames as PNG.
// Each call reports failure with a readable reason instead of stopping the
// tool, writes nothing that depends on the time or the machine, and gives
// the file its name only when it is complete (replacing_file.h):
//
//     std::string why;
//     if (!writePngRgba(path, 256, 256, bytes.data(), &why)) report(why);
#pragma once

#include <cstddef>
#include <string>

// Write width x height pixels, row 0 first (the top of the PNG).
bool writePngRgba(const std::string& path, int width, int height, const unsigned char* rgba,
                  std::string* error);
bool writePngRgb(const std::string& path, int width, int height, const unsigned char* rgb,
                 std::string* error);

// Writes size bytes exactly as they are.
bool writeRawFile(const std::string& path, const unsigned char* bytes, std::size_t size,
                  std::string* error);
