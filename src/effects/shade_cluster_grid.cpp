#include "effects/shade_cluster_grid.h"

#include <algorithm>

namespace {

// Room for the cells of a typical cloud before it is reset (some 10,240 lit
// and a few thousand too faint to draw) at half load.
constexpr int kInitialBits = 15;

// Fibonacci hashing: the top bits of index * 2^32 / golden ratio, so that
// neighbouring cells land far apart in the table.
constexpr std::uint32_t kGoldenRatio = 2654435769u;

}  // namespace

void ShadeClusterGrid::clear() {
  if (entries_.empty()) {
    marks_.resize(kWords);
    entries_.resize(std::size_t{1} << kInitialBits);
    tableBits_ = kInitialBits;
  }
  std::fill(marks_.begin(), marks_.end(), 0);
  std::fill(entries_.begin(), entries_.end(), Entry{kEmpty, {0.0f, 0.0f, 0.0f}});
  count_ = 0;
}

std::size_t ShadeClusterGrid::find(int index) const {
  const std::size_t mask = entries_.size() - 1;
  std::size_t slot = (static_cast<std::uint32_t>(index) * kGoldenRatio) >> (32 - tableBits_);
  while (entries_[slot].index != index && entries_[slot].index != kEmpty) slot = (slot + 1) & mask;
  return slot;
}

ShadeClusterCell& ShadeClusterGrid::cell(int index) {
  if (entries_.empty()) clear();
  std::size_t slot = find(index);
  if (entries_[slot].index == index) return entries_[slot].colour;
  if (2 * static_cast<std::size_t>(count_ + 1) > entries_.size()) {
    grow();
    slot = find(index);
  }
  entries_[slot] = Entry{index, {0.0f, 0.0f, 0.0f}};
  marks_[static_cast<std::size_t>(index) / 64] |= std::uint64_t{1} << (index % 64);
  ++count_;
  return entries_[slot].colour;
}

void ShadeClusterGrid::grow() {
  std::vector<Entry> old(entries_.size() * 2, Entry{kEmpty, {0.0f, 0.0f, 0.0f}});
  old.swap(entries_);
  ++tableBits_;
  for (const Entry& e : old)
    if (e.index != kEmpty) entries_[find(e.index)] = e;
}
