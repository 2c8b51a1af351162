// png_writer.h: 8-bit RGBA images and raw bytes to files.
//
// The dump tool writes every image twice: a PNG to look at and the raw
// bytes to compare exactly. Both report failure with a readable reason
// instead of stopping the tool:
//
//     std::string why;
//     if (!writePngRgba(path, 256, 256, bytes.data(), &why)) report(why);
#pragma once

#include <cstddef>
#include <string>

// Writes width x height RGBA pixels, row 0 first (the top of the PNG).
bool writePngRgba(const std::string& path, int width, int height, const unsigned char* rgba,
                  std::string* error);

// Writes size bytes exactly as they are.
bool writeRawFile(const std::string& path, const unsigned char* bytes, std::size_t size,
                  std::string* error);
