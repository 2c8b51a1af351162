// png_codec.h: 8-bit RGB and RGBA PNG images to and from bytes, over zlib.
//
// The writer and reader for builds without a PNG library (the Windows
// build): what the tools write and the reviewed pictures the tests compare
// with, nothing more. Colour types 2 (RGB) and 6 (RGBA) at 8 bits, no
// interlace, every row filter on reading. The same pixels and settings
// always give the same bytes.
//
//     std::vector<unsigned char> file = encodePng(w, h, 3, rgb, 6, PngRowFilter::Up);
//     PngImage image;
//     if (!decodePng(file.data(), file.size(), &image, &why)) report(why);
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// None leaves rows as they are; Up stores each byte as its difference to
// the byte above, which suits smooth pictures and costs almost nothing.
enum class PngRowFilter { None, Up };

struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 0;                   // 3 (RGB) or 4 (RGBA)
  std::vector<unsigned char> pixels;  // rows top first, width * channels bytes each
};

// channels 3 or 4; level is zlib's, 1 (fast) to 9 (small).
std::vector<unsigned char> encodePng(int width, int height, int channels,
                                     const unsigned char* pixels, int level, PngRowFilter filter);

// False with a reason for anything but a complete, intact 8-bit RGB or RGBA
// image without interlace.
bool decodePng(const unsigned char* data, std::size_t size, PngImage* image, std::string* error);
