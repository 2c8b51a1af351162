// synth_stream.h: the little-endian reader of the song block.
//
//     SynthStream in(block, size);
//     std::uint32_t tempo = in.readUInt(1);
//     float cutoff = in.readFloat();
//     if (!in.ok()) puts(in.error());
//
// Every multi-byte value is stored lowest byte first, floats as IEEE-754
// singles. The block comes from outside the loader's control (the embedded
// song, a file given to a tool, a fuzzer), so every read is bounds-checked:
// a read past the end yields 0 and marks the stream failed, and the first
// reason for a failure is kept for the caller to report. Nothing in the
// system saves a song, so the stream only reads.
#pragma once

#include <cstddef>
#include <cstdint>

class SynthStream {
 public:
  SynthStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // n = 1, 2 or 4 bytes, first byte lowest.
  std::uint32_t readUInt(int n);
  float readFloat();
  // Bytes consumed so far.
  std::size_t tell() const { return pos_; }

  // Marks the block unreadable; only the first reason is kept.
  void fail(const char* reason);
  bool ok() const { return error_ == nullptr; }
  const char* error() const { return error_ ? error_ : ""; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  const char* error_ = nullptr;
};
