// synth_stream.h: the little-endian reader of the song block.
//
//     SynthStream in(block, size);
//     std::uint32_t tempo = in.readUInt(1);
//     float cutoff = in.readFloat();
//     if (!in.charge(synth_cost::layerBytes(...))) return;   // the voices' memory budget
//     if (!in.ok()) puts(in.error());
//
// Every multi-byte value is stored lowest byte first, floats as IEEE-754
// singles. The block comes from outside the loader's control (the embedded
// song, a file given to a tool, a fuzzer), so every read is checked: a
// read past the end yields 0 and a float that is not a finite number
// yields 0 too, and either marks the stream failed; so does the memory the
// loader charges for its voices passing synth_cost::kBudgetBytes. The first
// reason for a failure is kept for the caller to report. Nothing in the
// system saves a song, so the stream only reads.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

class SynthStream {
 public:
  SynthStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // n = 1, 2 or 4 bytes, first byte lowest.
  std::uint32_t readUInt(int n);
  float readFloat();
  // Bytes consumed so far.
  std::size_t tell() const { return pos_; }

  // Adds to the memory the song's voices take before they are made; false
  // (and failed) once the total passes the budget.
  bool charge(std::uint64_t bytes);

  // Marks the block unreadable; only the first reason is kept.
  void fail(const std::string& reason);
  bool ok() const { return error_.empty(); }
  const char* error() const { return error_.c_str(); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint64_t charged_ = 0;
  std::string error_;
};

// The reason a block is refused for a float that is not a finite number,
// the same for the loader and the song compiler's block reader.
inline std::string notANumberReason(std::size_t offset, float value) {
  const char* what = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
  return "the float at byte " + std::to_string(offset) + " is " + what + ", not a number";
}
