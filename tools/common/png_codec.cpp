/*
 * Converts between raw 8-bit RGB or RGBA pixels and PNG files held in memory, with zlib doing the
 * compression and the checksums. encodePng puts a filter byte before each row, packs all rows into
 * a single IDAT chunk and wraps it in the signature, IHDR and IEND. decodePng goes the other way:
 * it walks the chunks, gathers the IDAT data, unpacks it and lets unfilter rebuild the pixels. The
 * decoder knows all five row filters, while the encoder uses only none and up.
 */
#include "png_codec.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kBitDepth = 8;
constexpr int kColourRgb = 2;
constexpr int kColourRgba = 6;
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
constexpr std::size_t kHeaderSize = 13;
// Far beyond any picture of ours; keeps width * height * 4 well inside size_t
// and a forged header from asking for gigabytes.
constexpr std::uint32_t kMaxSide = 16384;

enum Filter : unsigned char { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// PNG numbers are stored high byte first, whatever the machine's own order: 640 becomes 00 00 02
// 80.
void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

std::uint32_t getU32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A chunk's CRC covers its type and data, not its length.
void putChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
              std::size_t size) {
  putU32(out, static_cast<std::uint32_t>(size));
  // Taken after the length is written, so the checksum below starts at the type.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  putU32(out, static_cast<std::uint32_t>(
                  crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Paeth's predictor: whichever of left, above and upper-left is nearest to
// left + above - upper-left.
unsigned char paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to left, then above, then upper-left, an order the format fixes. With a = 10, b = 20
  // and c = 12, p is 18 and the distances are 8, 2 and 6, so above is chosen.
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
  return static_cast<unsigned char>(pb <= pc ? b : c);
}

bool fail(std::string* error, const char* why) {
  // error may be null when the caller does not want the reason.
  if (error) *error = why;
  return false;
}

// Undoes the row filters in place; rows holds height rows of 1 + stride bytes.
bool unfilter(std::vector<unsigned char>& rows, std::size_t stride, int height, int channels,
              std::vector<unsigned char>& pixels, std::string* error) {
  pixels.assign(stride * static_cast<std::size_t>(height), 0);
  const std::vector<unsigned char> zeros(stride, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* in = rows.data() + static_cast<std::size_t>(y) * (stride + 1);
    unsigned char* out = pixels.data() + static_cast<std::size_t>(y) * stride;
    // The first row has no row above it; the format counts that one as zeros.
    const unsigned char* above = y ? out - stride : zeros.data();
    const unsigned char filter = in[0];
    ++in;
    for (std::size_t x = 0; x < stride; ++x) {
      // Left means the same channel of the pixel before, 3 or 4 bytes back, and it is read from
      // out because prediction works on rebuilt bytes. The first pixel of a row has 0 there.
      const int a = x >= std::size_t(channels) ? out[x - channels] : 0;
      const int b = above[x];
      const int c = x >= std::size_t(channels) ? above[x - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case kNone: predicted = 0; break;
        case kSub: predicted = a; break;
        case kUp: predicted = b; break;
        // The sum is an int and does not wrap at 256: 200 and 100 give 150.
        case kAverage: predicted = (a + b) / 2; break;
        case kPaeth: predicted = paeth(a, b, c); break;
        default: return fail(error, "unknown PNG row filter");
      }
      // The cast keeps the sum modulo 256, which undoes the encoder's wrapped subtraction. A byte
      // 5 below 250 is stored as 11, and 11 + 250 = 261 comes back as 5.
      out[x] = static_cast<unsigned char>(in[x] + predicted);
    }
  }
  return true;
}

}  // namespace

std::vector<unsigned char> encodePng(int width, int height, int channels,
                                     const unsigned char* pixels, int level, PngRowFilter filter) {
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  std::vector<unsigned char> rows;
  rows.reserve((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = pixels + stride * y;
    // The first row goes out unfiltered, since row[x - stride] would lie before the start of the
    // picture.
    if (filter == PngRowFilter::Up && y > 0) {
      rows.push_back(kUp);
      for (std::size_t x = 0; x < stride; ++x)
        rows.push_back(static_cast<unsigned char>(row[x] - row[x - stride]));
    } else {
      rows.push_back(kNone);
      rows.insert(rows.end(), row, row + stride);
    }
  }
  // compressBound is the worst case for this many bytes, so the buffer is large enough; compress2
  // then sets packedSize to the length really used.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<unsigned char> packed(packedSize);
  compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), level);
  packed.resize(packedSize);

  std::vector<unsigned char> header;
  putU32(header, static_cast<std::uint32_t>(width));
  putU32(header, static_cast<std::uint32_t>(height));
  // Any channel count other than 4 is labelled RGB, so callers pass 3 or 4.
  const unsigned char colour = channels == 4 ? kColourRgba : kColourRgb;
  header.insert(header.end(), {kBitDepth, colour, 0, 0, 0});  // deflate, adaptive, no interlace

  std::vector<unsigned char> out(std::begin(kSignature), std::end(kSignature));
  putChunk(out, "IHDR", header.data(), header.size());
  putChunk(out, "IDAT", packed.data(), packed.size());
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

bool decodePng(const unsigned char* data, std::size_t size, PngImage* image, std::string* error) {
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
    return fail(error, "not a PNG file");
  std::size_t at = sizeof kSignature;
  bool haveHeader = false, ended = false;
  std::uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<unsigned char> packed;
  while (!ended) {
    // at never passes size, because the length check below comes before each advance; the unsigned
    // subtraction therefore cannot wrap.
    if (size - at < kChunkOverhead) return fail(error, "PNG file cut short");
    const std::uint32_t length = getU32(data + at);
    // Comparing with what remains, rather than adding to length, avoids an overflow with a huge
    // length. Only after this check may the body and its CRC be read.
    if (length > size - at - kChunkOverhead) return fail(error, "PNG file cut short");
    const unsigned char* type = data + at + 4;
    const unsigned char* body = type + 4;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, length + 4));
    if (crc != getU32(body + length)) return fail(error, "PNG chunk damaged (CRC)");
    at += kChunkOverhead + length;

    if (std::memcmp(type, "IHDR", 4) == 0) {
      // A second IHDR is refused, so the size and channels cannot change once data has been
      // gathered.
      if (haveHeader || length != kHeaderSize) return fail(error, "bad PNG header");
      width = getU32(body);
      height = getU32(body + 4);
      const unsigned char depth = body[8], colour = body[9];
      if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail(error, "PNG image size out of range");
      if (depth != kBitDepth || (colour != kColourRgb && colour != kColourRgba))
        return fail(error, "only 8-bit RGB and RGBA PNG images are read");
      if (body[10] != 0 || body[11] != 0) return fail(error, "unknown PNG compression or filtering");
      if (body[12] != 0) return fail(error, "interlaced PNG images are not read");
      channels = colour == kColourRgba ? 4 : 3;
      haveHeader = true;
    } else if (!haveHeader) {
      return fail(error, "PNG header missing");
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // An encoder may split the compressed stream over several IDAT chunks at any byte, so the
      // pieces are joined before unpacking.
      packed.insert(packed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // The walk ends here; bytes after IEND are not looked at.
      ended = true;
    } else if (!(type[0] & 0x20)) {  // lower-case first letter: safe to skip
      return fail(error, "unknown critical PNG chunk");
    }
  }

  const std::size_t stride = std::size_t(width) * channels;
  // One filter byte and stride pixel bytes for each row: 640 by 480 in RGB needs 1921 * 480 =
  // 922,080 bytes.
  std::vector<unsigned char> rows((stride + 1) * height);
  uLongf unpacked = static_cast<uLongf>(rows.size());
  // The unpacked data must fill the rows exactly. Too much fails in uncompress, too little shows
  // in the size comparison.
  if (uncompress(rows.data(), &unpacked, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      unpacked != rows.size())
    return fail(error, "PNG image data damaged");
  // Built apart from *image, so the caller's picture stays as it was when a row filter is unknown.
  PngImage result;
  if (!unfilter(rows, stride, static_cast<int>(height), channels, result.pixels, error)) return false;
  result.width = static_cast<int>(width);
  result.height = static_cast<int>(height);
  result.channels = channels;
  *image = std::move(result);
  return true;
}
