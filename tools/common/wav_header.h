// wav_header.h: the 44-byte RIFF WAVE header of the tools' sound files,
// 44,100 Hz, 2 channels, signed 16-bit little-endian PCM.
//
//     std::uint8_t h[kWavHeaderBytes];
//     writeWavHeader(h, 0);           // a placeholder while samples stream in
//     ...
//     writeWavHeader(h, dataBytes);   // rewritten at the start on close
//
// ormel-capture and ormel-songwav both write this format; one header keeps
// their files byte-compatible.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kWavRate = 44100;
constexpr std::uint16_t kWavChannels = 2;
constexpr std::uint16_t kWavBitsPerSample = 16;
constexpr std::size_t kWavHeaderBytes = 44;
constexpr std::uint32_t kWavFrameBytes = kWavChannels * kWavBitsPerSample / 8;
// The RIFF sizes are 32-bit and the RIFF size counts 36 header bytes too,
// so a file holds at most this many bytes of whole sample frames: just
// under 4 GiB, 6.7 hours of sound.
constexpr std::uint64_t kWavMaxDataBytes = (0xFFFFFFFFu - 36u) / kWavFrameBytes * kWavFrameBytes;

// The low 16 / 32 bits of v, least significant byte first.
void putLe16(std::uint8_t* p, std::uint32_t v);
void putLe32(std::uint8_t* p, std::uint32_t v);

// Fills h[0 .. kWavHeaderBytes) for dataBytes bytes of samples.
void writeWavHeader(std::uint8_t* h, std::uint32_t dataBytes);
