/*
 * Reads little-endian values from a bounded byte block, keeping the first failure reason.
 */
#include "music/synth_stream.h"

#include <bit>

std::uint32_t SynthStream::readUInt(int n) {
  if (size_ - pos_ < static_cast<std::size_t>(n)) {
    // Moving to the end makes each later read fail too.
    pos_ = size_;
    fail("the song block ends in the middle of a record");
    return 0;
  }
  std::uint32_t value = 0;
  for (int i = 0; i < n; ++i) value |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += n;
  return value;
}

float SynthStream::readFloat() { return std::bit_cast<float>(readUInt(4)); }

void SynthStream::fail(const char* reason) {
  if (!error_) error_ = reason;
}
