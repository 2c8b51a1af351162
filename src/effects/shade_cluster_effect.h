// shade_cluster_effect.h: index 4, a random-walk colour cloud in a voxel
// grid, drawn as additive billboards, with the greetings fading in over it.
//
// A few walkers wander an 80 x 80 x 80 grid from its centre, two steps each
// per frame, adding their own colour to every cell they land on. Every cell
// with a visible green part is drawn; the more cells are lit, the higher the
// density. The main loop resets the cloud when the density passes 2.0 and
// while 'R' is held:
//
//     gShadeClusterEffect.init(gTextureHandles);     // grid, walkers, greetings
//     gShadeClusterEffect.render(time, delta);       // orbit camera already set
//     if (gShadeClusterEffect.density > 2.0f) gShadeClusterEffect.reset();
#pragma once

#include "platform/api/gl_api.h"

#include "effects/caption_fader.h"
#include "effects/effect.h"
#include "effects/shade_cluster_grid.h"
#include "effects/text3d.h"

struct ShadeClusterWalker {
  int x, y, z;       // grid position, 0..79
  float r, g, b;     // colour added to each cell it lands on
};

class ShadeClusterEffect : public Effect {
 public:
  static constexpr int kGridSize = ShadeClusterGrid::kSide;
  static constexpr int kCellCount = ShadeClusterGrid::kCellCount;
  static constexpr int kWalkerSlots = 16;
  static constexpr int kGreetingCount = 15;

  void init(const TextureHandles& textures) override;
  void render(float time, float delta) override;

  // Clears the cloud and chooses new walkers, all at the grid centre. Draws
  // from the shared random stream and re-seeds it.
  void reset();

  // Lit cells of the last frame drawn / 5120; the reset leaves it alone.
  float density = 0.0f;

  // For inspection: the walkers in use (4..15 of the 16 slots move), the
  // cells lit by the last frame, and the grid's cells, which may also be
  // painted by hand (a cell looked at is given black if it had no colour).
  int walkerCount() const { return walkerCount_; }
  const ShadeClusterWalker& walker(int index) const { return walkers_[index]; }
  int litCount() const { return litCount_; }
  ShadeClusterCell& cell(int x, int y, int z) { return grid_.cell(ShadeClusterGrid::indexOf(x, y, z)); }

  // The greeting texts in the order they are shown.
  static const char* greeting(int index);

 private:
  void stepWalker(ShadeClusterWalker& walker);
  void drawBackdrop(float time);
  void drawCloud();
  void drawGreetings(float delta);

  ShadeClusterGrid grid_;
  float cellPosition_[kGridSize] = {};  // world coordinate of each index
  ShadeClusterWalker walkers_[kWalkerSlots] = {};
  int walkerCount_ = 0;
  int litCount_ = 0;
  GLuint backdropTexture_ = 0;
  GLuint spriteTexture_ = 0;
  CaptionFader greetingFaders_[kGreetingCount];
  Text3D greetingText_;
  float greetingAspect_ = 640.0f / 480.0f;
};

extern ShadeClusterEffect gShadeClusterEffect;
