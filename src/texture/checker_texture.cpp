#include "texture/checker_texture.h"

#include "engine/node_arena.h"
#include "engine/variable.h"
#include "texture/row_workers.h"

zarnGenChecker::zarnGenChecker() {
  addParameter(newNode<zarnRTIVarInt>(), "size")->setInt(16);
  addParameter(newNode<zarnRTIVarColor>(), "cola")->setColor(0.0f, 0.0f, 0.0f, 1.0f);
  addParameter(newNode<zarnRTIVarColor>(), "colb")->setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// A row flag that flips at every cell boundary going down, and a cell flag
// that starts from it and flips at every boundary going right: both flip
// at 0 already, so the top-left cell has flag 1, "cola".
void zarnGenChecker::generate() {
  updateParameters(0.0f, 0.0f);
  const Color4 cola = colorParameter("cola");
  const Color4 colb = colorParameter("colb");
  const unsigned size = static_cast<unsigned>(intParameter("size"));
  if (size == 0) return;

  forEachRow(height, [&](int y) {
    const unsigned rowFlips = static_cast<unsigned>(y) / size + 1;
    bool cell = (rowFlips & 1u) == 0;
    for (int x = 0; x < width; ++x) {
      if (static_cast<unsigned>(x) % size == 0) cell = !cell;
      setPixel(x, y, cell ? cola : colb);
    }
  });
}

void zarnGenChecker::getClassName(char* buffer, int length) {
  copyClassName("zarnGenPhong", buffer, length);
}
