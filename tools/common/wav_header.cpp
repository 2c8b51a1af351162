/*
 * Stores the header byte by byte, so the result does not depend on the machine's byte order.
 */
#include "wav_header.h"

#include <cstring>

void putLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putLe32(std::uint8_t* p, std::uint32_t v) {
  putLe16(p, v & 0xFFFFu);
  putLe16(p + 2, v >> 16);
}

void writeWavHeader(std::uint8_t* h, std::uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the tag and itself: 44 - 8 = 36.
  putLe32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  putLe32(h + 16, 16);
  putLe16(h + 20, 1);  // PCM
  putLe16(h + 22, kWavChannels);
  putLe32(h + 24, kWavRate);
  // Bytes per second: 44100 * 4 = 176400.
  putLe32(h + 28, kWavRate * kWavFrameBytes);
  putLe16(h + 32, kWavFrameBytes);
  putLe16(h + 34, kWavBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  putLe32(h + 40, dataBytes);
}
