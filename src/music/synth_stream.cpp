#include "music/synth_stream.h"

#include <bit>
#include <cmath>

#include "music/synth_cost.h"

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

// A song's numbers are levels, rates and gains: one that is not a number
// (or infinite) turns every sample it reaches into one, so a block holding
// it is refused as the compiler refuses such a source.
float SynthStream::readFloat() {
  const std::size_t at = pos_;
  const float value = std::bit_cast<float>(readUInt(4));
  if (std::isfinite(value)) return value;
  fail(notANumberReason(at, value));
  return 0.0f;
}

bool SynthStream::charge(std::uint64_t bytes) {
  charged_ += bytes;
  if (charged_ > synth_cost::kBudgetBytes) fail(synth_cost::overBudget());
  return ok();
}

void SynthStream::fail(const std::string& reason) {
  if (error_.empty()) error_ = reason.empty() ? "the song block cannot be read" : reason;
}
