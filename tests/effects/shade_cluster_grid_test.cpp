// The shade cluster's sparse grid against a plain array of all its cells.
#include "effects/shade_cluster_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kCells = ShadeClusterGrid::kCellCount;

// A fixed scatter of cells, in no order, some of them repeated.
std::vector<int> scatteredCells(int count, std::uint32_t seed) {
  std::vector<int> cells;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    cells.push_back(static_cast<int>(seed >> 8) % kCells);
  }
  return cells;
}

// The marked cells and their colours, in the order the grid visits them.
std::vector<std::pair<int, ShadeClusterCell>> visited(const ShadeClusterGrid& grid) {
  std::vector<std::pair<int, ShadeClusterCell>> cells;
  grid.forEachCell([&](int index, const ShadeClusterCell& c) { cells.push_back({index, c}); });
  return cells;
}

}  // namespace

TEST(ShadeClusterGrid, IndexRunsXFastestThenZThenY) {
  EXPECT_EQ(ShadeClusterGrid::indexOf(1, 0, 0), 1);
  EXPECT_EQ(ShadeClusterGrid::indexOf(0, 0, 1), 80);
  EXPECT_EQ(ShadeClusterGrid::indexOf(0, 1, 0), 6400);
  EXPECT_EQ(ShadeClusterGrid::indexOf(79, 79, 79), kCells - 1);
}

// Colours added cell by cell, in scattered order and past the table's
// first size (so it has to grow): the grid visits exactly the cells given
// a colour, in increasing index order, each with the sum a full array
// holds, the additions made in the same order.
TEST(ShadeClusterGrid, VisitsEveryColouredCellInIndexOrderWithItsSum) {
  const struct {
    int additions;
  } cases[] = {{1}, {3000}, {60000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.additions);
    ShadeClusterGrid grid;
    grid.clear();
    std::vector<ShadeClusterCell> dense(kCells, {0, 0, 0});
    std::vector<bool> touched(kCells, false);
    const std::vector<int> cells = scatteredCells(c.additions, 7u + static_cast<std::uint32_t>(c.additions));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const float step = 0.001f * static_cast<float>(i % 97 + 1);
      ShadeClusterCell& cell = grid.cell(cells[i]);
      cell.r += step, cell.g += 2 * step, cell.b += 3 * step;
      ShadeClusterCell& expected = dense[cells[i]];
      expected.r += step, expected.g += 2 * step, expected.b += 3 * step;
      touched[cells[i]] = true;
    }
    std::vector<std::pair<int, ShadeClusterCell>> want;
    for (int i = 0; i < kCells; ++i)
      if (touched[i]) want.push_back({i, dense[i]});
    const auto got = visited(grid);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(grid.markedCount(), static_cast<int>(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].first, want[i].first) << i;
      EXPECT_EQ(got[i].second.r, want[i].second.r) << got[i].first;
      EXPECT_EQ(got[i].second.g, want[i].second.g) << got[i].first;
      EXPECT_EQ(got[i].second.b, want[i].second.b) << got[i].first;
    }
  }
}

// After a clear nothing is visited and every cell starts from black again,
// the first and the last cell of the grid included.
TEST(ShadeClusterGrid, ClearLeavesEveryCellBlack) {
  ShadeClusterGrid grid;
  for (int index : scatteredCells(40000, 3u)) grid.cell(index).g += 1.0f;
  grid.cell(0).r = 2.0f;
  grid.cell(kCells - 1).b = 2.0f;
  grid.clear();
  EXPECT_TRUE(visited(grid).empty());
  EXPECT_EQ(grid.markedCount(), 0);
  for (int index : {0, kCells - 1, 12345}) {
    const ShadeClusterCell& c = grid.cell(index);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
  }
  EXPECT_EQ(visited(grid).size(), 3u);
}
