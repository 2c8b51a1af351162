// shade_cluster_grid.h: the shade cluster's 80 x 80 x 80 colour grid,
// holding only the cells the walkers have reached.
//
// A few walkers light some ten thousand of the 512,000 cells before the
// cloud is reset, so the grid keeps one bit per cell (has it a colour?)
// and the colours of the marked cells in an open-addressed table keyed by
// the cell's index, y * 6400 + z * 80 + x. Walking the marks visits the
// coloured cells in index order, the order of a full scan with x fastest,
// then z, then y, without touching the others:
//
//     ShadeClusterGrid grid;
//     grid.cell(ShadeClusterGrid::indexOf(x, y, z)).g += 0.1f;
//     grid.forEachCell([](int index, const ShadeClusterCell& c) { ... });
//     grid.clear();                        // every cell black again
//
// The grid takes its memory at the first clear or cell (not at static
// construction), the table grows (doubling) only when it is half full, and
// it keeps its size across clears, so a running show stops allocating
// after its first cloud.
#pragma once

#include <cstdint>
#include <vector>

struct ShadeClusterCell {
  float r, g, b;
};

class ShadeClusterGrid {
 public:
  static constexpr int kSide = 80;
  static constexpr int kCellCount = kSide * kSide * kSide;

  static constexpr int indexOf(int x, int y, int z) { return kSide * kSide * y + kSide * z + x; }

  // Every cell black, none marked.
  void clear();
  // The cell's colour, for reading and adding to; a cell without one is
  // given black first. The reference holds until the next new cell.
  ShadeClusterCell& cell(int index);
  // Marked cells in increasing index order.
  template <typename Visit>
  void forEachCell(Visit&& visit) const {
    for (std::size_t word = 0; word < marks_.size(); ++word) {
      for (std::uint64_t bits = marks_[word]; bits != 0; bits &= bits - 1) {
        const int index = static_cast<int>(word) * 64 + __builtin_ctzll(bits);
        visit(index, entries_[find(index)].colour);
      }
    }
  }
  int markedCount() const { return count_; }

 private:
  static constexpr int kWords = (kCellCount + 63) / 64;
  static constexpr std::int32_t kEmpty = -1;

  struct Entry {
    std::int32_t index;
    ShadeClusterCell colour;
  };

  // The slot holding index, or the empty slot where it belongs.
  std::size_t find(int index) const;
  void grow();

  std::vector<std::uint64_t> marks_;
  std::vector<Entry> entries_;  // 2^tableBits_ of them, at most half used
  int tableBits_ = 0;
  int count_ = 0;
};
