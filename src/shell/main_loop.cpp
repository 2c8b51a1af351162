#include "shell/main_loop.h"

#include "platform/api/gl_api.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "effects/captions.h"
#include "effects/end_of_intro_effect.h"
#include "effects/lake_effect.h"
#include "effects/loose_lines_effect.h"
#include "effects/motions_effect.h"
#include "effects/overlays.h"
#include "effects/past_memories_effect.h"
#include "effects/shade_cluster_effect.h"
#include "effects/travelling_cubes_effect.h"
#include "embedded_song.h"
#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "engine/registry.h"
#include "engine/vec_math.h"
#include "mesh/mesh.h"
#include "music/music_player.h"
#include "platform/api/heap.h"
#include "scene/extensions.h"
#include "scene/render_helpers.h"
#include "shell/window_framework.h"
#include "texture/texture.h"
#include "texture/texture_library.h"

namespace {

constexpr int kEffectCount = 7;
constexpr int kLastOrderStep = 32;
constexpr float kDensityLimit = 2.0f;

// Order step of the song -> effect index it selects. The indices are not in
// playing order: the number keys address the effects by index.
struct TimelineEntry {
  int position;
  int effect;
};
constexpr TimelineEntry kTimeline[] = {{0, 0}, {4, 1}, {8, 3}, {12, 2}, {14, 4}, {22, 5}, {24, 6}};

// The frame's clock and the state the per-effect drawing keeps across
// frames.
float gTime = 0.0f;
float gDelta = 0.0f;
int gEffectIndex = -1;
int gDrawnEffectIndex = -1;
bool gRunning = true;
float gTravel = 0.0f;  // effect 2's camera distance, never reset
float gAspect = 640.0f / 480.0f;
int gWidth = 0;
int gHeight = 0;

void updateAspect(int width, int height) {
  gWidth = width;
  gHeight = height;
  // A minimised window has no height; keep the last shape it had.
  if (height > 0) gAspect = static_cast<float>(width) / static_cast<float>(height);
}

void fullViewport() { glViewport(0, 0, gWidth, gHeight); }

void perspective(double fovY, double zNear, double zFar) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fovY, gAspect, zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Circles the origin at a breathing radius R = 50 + 10 cos(0.82 t).
void orbitCamera() {
  const float t = gTime;
  const float r = 50.0f + 10.0f * pmath::cos(0.82f * t);
  gluLookAt(r * pmath::cos(t), r * pmath::sin(t / 4.0f), r * pmath::sin(t), 0.0, 0.0, 0.0, 0.0, 1.0,
            0.0);
}

void drawLake() {
  fullViewport();
  perspective(60.0, 200.0, 10000.0);
  gLakeEffect.render(gTime, gDelta);
}

void drawLooseLines() {
  fullViewport();
  perspective(80.0, 0.1, 100.0);
  drawBackdrop(0.5f, 5.0f * gTime, gTextureHandles[kCTexture], -15.0f);
  drawDriftingCircles(gDelta);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  gLooseLinesEffect.render(gTime, gDelta);
  drawCaptionLooseLines(gDelta);
}

// The cubes are drawn small into the lower-left corner, echoed, and copied
// into the render target; the full frame then shows that copy as a trail
// of layers over the turning cloud backdrop.
void drawTravellingCubes() {
  gTravel += gDelta;
  const float a = gTravel;
  const float grey = 0.5f + 0.49f * pmath::sin(gTime);
  glColor3f(grey, grey, grey);
  glViewport(0, 0, 255, 255);
  perspective(80.0, 0.1, 100.0);
  gluLookAt(a - 32.0f, 4.0f * pmath::sin(0.1f * a), -4.0f * pmath::cos(0.1f * a), a - 26.0f, 0.0,
            0.0, 0.0, 1.0, 0.0);
  gTravellingCubesEffect.render(gTime, gDelta);
  drawEchoLayers(2.0f, 0.2f, 10, 0.1f);
  copyToTexture(&gTextureHandles.names[kRenderTarget], 256, 256);
  fullViewport();
  perspective(80.0, 0.1, 100.0);
  drawBackdrop(1.0f, -5.0f * gTime, gTextureHandles[kBlueCloud], -10.0f);
  glLoadIdentity();
  drawEchoLayers(4.0f, 0.05f, 20, 0.1f);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  drawCaptionTravellingCubes(gDelta);
}

void drawPastMemories() {
  fullViewport();
  perspective(60.0, 1.0, 250.0);
  glLoadIdentity();
  drawBackdrop(0.5f, -5.0f * gTime, gTextureHandles[kCTexture], -20.0f);
  glLoadIdentity();
  const float u = std::fmod(gTime, 2.0f);
  glColor3f(1.0f, 1.0f, 1.0f);
  // Every square turned 45 degrees about the view axis: one batch.
  glRotatef(45.0f, 0.0f, 0.0f, 1.0f);
  const SpriteBatch circles = beginSprites(gTextureHandles[kCircle], 2);
  constexpr int kRows = 20;
  for (int r = 0; r < kRows; ++r) {
    const float a = static_cast<float>(r - 10);
    const float b = static_cast<float>(2 * r - 10);
    addSprite(circles, {0.0f, a + u, -10.0f}, 1.0f);
    addSprite(circles, {-2.0f, b - u, -10.0f}, 2.0f);
    addSprite(circles, {2.0f, b - u, -10.0f}, 2.0f);
  }
  endSprites(circles);
  drawCaptionPastMemories(gDelta);
  glLoadIdentity();
  orbitCamera();
  gPastMemoriesEffect.render(gTime, gDelta);
}

void drawShadeCluster() {
  fullViewport();
  perspective(60.0, 1.0, 250.0);
  orbitCamera();
  gShadeClusterEffect.render(gTime, gDelta);
  if (gShadeClusterEffect.density > kDensityLimit) gShadeClusterEffect.reset();
  drawCaptionShadeCluster(gDelta);
}

void drawMotions() {
  fullViewport();
  perspective(55.0, 1.0, 20.0);
  glTranslatef(0.0f, 0.0f, -3.0f);
  gMotionsEffect.render(gTime, gDelta);
  gMotionsEffect.growth += gDelta;
  drawCaptionMotions(gDelta);
}

void drawEndOfIntro() {
  fullViewport();
  perspective(80.0, 1.0, 1000.0);
  gEndOfIntroEffect.render(gTime, gDelta);
  drawCaptionEndOfIntro(gTime);  // pulses with time
}

void drawEffect(int index) {
  switch (index) {
    case 0: drawLake(); break;
    case 1: drawLooseLines(); break;
    case 2: drawTravellingCubes(); break;
    case 3: drawPastMemories(); break;
    case 4: drawShadeCluster(); break;
    case 5: drawMotions(); break;
    case 6: drawEndOfIntro(); break;
    default: break;  // nothing selected yet
  }
}

void applyTimeline(int position) {
  for (const TimelineEntry& entry : kTimeline)
    if (position == entry.position) gEffectIndex = entry.effect;
  if (position == kLastOrderStep) gRunning = false;
}

// What start-up no longer reads, freed after each step so that the steps'
// temporary data never add up: the float images of every texture graph
// that is evaluated (its GL texture holds the picture) and the meshes that
// finished meshes were built through. A graph still to be evaluated keeps
// its inputs. Registered meshes stay, for they are drawn (through
// references) and deformed from every frame, but without the room for
// more vertices that their building needed. An effect reads images and
// unregistered meshes only while its own init builds from them.
bool awaitsEvaluation(const zarnBase* node) {
  return (node->kind == NodeKindTexture || node->kind == NodeKindMesh) && node->evaluated == 0;
}

void releaseStartUpData(bool keepTextureImages) {
  std::vector<const zarnBase*> registered;
  gRegistry.forEach([&registered](zarnBase* node) { registered.push_back(node); });
  gRegistry.forEach([&](zarnBase* node) {
    if (awaitsEvaluation(node)) return;
    if (!keepTextureImages) releaseTextureImages(node);
    if (node->kind != NodeKindMesh) return;
    releaseMeshSteps(node, registered);
    static_cast<Mesh*>(node)->fitVertexRoom();
  });
}

// The effects draw from the one random stream in this order.
template <typename... Effects>
void initEffects(bool keepTextureImages, Effects&... effects) {
  ((effects.init(gTextureHandles), releaseStartUpData(keepTextureImages)), ...);
}

// isKeyDown's -1 (no window) counts as held.
bool held(int virtualKey) { return isKeyDown(virtualKey) != 0; }

// The show between startShow and finishShow. The player is null when the
// options' startMusic stands in for it.
std::unique_ptr<MusicPlayer> gPlayer;
ShowOptions gOptions;
int gPosition = 0;

}  // namespace

int currentEffectIndex() { return gEffectIndex; }

int currentPosition() { return gPosition; }

int drawnEffectIndex() { return gDrawnEffectIndex; }

float currentTime() { return gTime; }

std::uint32_t currentTicksHeard() { return gPlayer ? gPlayer->streamer().ticksHeard() : 0; }

bool startShow(const ShowOptions& options) {
  gOptions = options;
  const auto reached = [](StartupStep step) {
    if (gOptions.startupStep) gOptions.startupStep(step);
  };
  platform::keepLargeBlocksApart();
  randomSeed(2.0f);
  gTime = 0.0f;
  gDelta = 0.0f;
  gEffectIndex = -1;
  gDrawnEffectIndex = -1;
  gPosition = 0;
  gRunning = true;
  if (!openWindow("zarntest", 640, 480, 32, true)) return false;
  loadExtensions();
  // The player's start waits until 100 ms after its creation, so it is
  // made first and the content is built meanwhile. It draws nothing from
  // the engine's random stream, whose order stays as it was.
  if (!gOptions.startMusic)
    gPlayer = MusicPlayer::create(embeddedSongData(), embeddedSongSize(), windowHandle(), false);
  reached(StartupStep::WindowOpen);

  setTextureLibraryFirstStep(initCaptions);
  buildTextureLibrary(options.keepTextureImages ? LibraryImages::Keep : LibraryImages::ReleaseAfterUpload);
  reached(StartupStep::TexturesBuilt);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(80.0, 1.33, 30.0, 3000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_LIGHTING);

  initEffects(options.keepTextureImages, gPastMemoriesEffect, gEndOfIntroEffect, gLakeEffect, gLooseLinesEffect,
              gTravellingCubesEffect, gShadeClusterEffect, gMotionsEffect);
  platform::reuseLargeBlocks();
  reached(StartupStep::EffectsReady);

  resetClock();
  if (gPlayer)
    gPlayer->start();
  else
    gOptions.startMusic();
  reached(StartupStep::MusicStarted);

  // Escape held as the loop would begin: no frame is drawn.
  if (held(kVkEscape)) gRunning = false;
  return true;
}

bool showFrame() {
  if (!gRunning) return false;
  int width = 0, height = 0;
  getClientSize(&width, &height);
  updateAspect(width, height);

  if (held(kVkR)) {
    std::printf("dens: %f\n", static_cast<double>(gShadeClusterEffect.density));
    gShadeClusterEffect.reset();
  }
  for (int key = 0; key < kEffectCount; ++key)
    if (held(kVk1 + key)) gEffectIndex = key;  // the highest held key wins

  // What the last effect's frames used is free now; the new one's frames
  // take what they need.
  if (gDrawnEffectIndex != gEffectIndex) platform::returnFreeHeapMemory();
  gDrawnEffectIndex = gEffectIndex;
  drawEffect(gEffectIndex);
  endFrame(&gTime, &gDelta, 3);

  if (gOptions.position) {
    gPosition = gOptions.position();
  } else if (gPlayer) {
    gPlayer->serviceFromFrameLoop();
    gPosition = static_cast<int>(gPlayer->position());
  }
  applyTimeline(gPosition);
  if (held(kVkEscape) || closeRequested()) gRunning = false;
  return gRunning;
}

int finishShow() {
  closeWindow();
  if (gPlayer) gPlayer->destroy();
  gPlayer.reset();
  gOptions = ShowOptions{};
  return 0;
}

int runShow(const ShowOptions& options) {
  if (!startShow(options)) return 1;
  while (showFrame()) {
  }
  return finishShow();
}
