// png_file.h: 8-bit RGB or RGBA images to PNG files.
//
// The dump tool writes every texture as a PNG to look at (beside its raw
// bytes, through replaceFile); the capture tool writes its frames as PNG.
// Each call reports failure with a readable reason instead of stopping the
// tool, writes nothing that depends on the time or the machine, and gives
// the file its name only when it is complete (replacing_file.h):
//
//     std::string why;
//     if (!writePngRgba(path, 256, 256, bytes.data(), &why)) report(why);
#pragma once

#include <string>

// Small: libpng's default filters and compression, for files kept to look
// at. Fast: zlib level 1 and the one "up" filter on every row, some five
// times quicker for a little more size, for the many frames of a capture.
// Either way the same pixels give the same bytes.
enum class PngEncoding { Small, Fast };

// Write width x height pixels, row 0 first (the top of the PNG).
bool writePngRgba(const std::string& path, int width, int height, const unsigned char* rgba,
                  std::string* error, PngEncoding encoding = PngEncoding::Small);
bool writePngRgb(const std::string& path, int width, int height, const unsigned char* rgb,
                 std::string* error, PngEncoding encoding = PngEncoding::Small);
