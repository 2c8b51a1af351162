// Binary song block: the synth section ("+SNT" ... "-SNT") followed by the
// pattern section ("VURT"), little-endian, floats as IEEE-754 singles.
//
//   std::vector<std::uint8_t> block = songc::writeBlock(model);
//   songc::SongModel back = songc::readBlock(block.data(), block.size());
//
// writeBlock leaves out every pattern cell and order-entry byte that is 0
// (the loader keeps 0 for anything a mask leaves out), so the block stays
// small. readBlock checks every length and type code, the end marker, that
// no bytes follow and that every float is a finite number, and throws
// SongError on a block it cannot read completely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "song_model.h"

namespace songc {

// A fault in a song source or block; line is the source line (0 for blocks).
class SongError : public std::runtime_error {
 public:
  SongError(int line, const std::string& message)
      : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct BlockSections {
  std::size_t synthBytes = 0;    // "+SNT" up to and including "-SNT"
  std::size_t patternBytes = 0;  // "VURT" to the end
};

std::vector<std::uint8_t> writeBlock(const SongModel& song, BlockSections* sections = nullptr);

SongModel readBlock(const std::uint8_t* data, std::size_t size, BlockSections* sections = nullptr);

}  // namespace songc
