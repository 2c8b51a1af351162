// lake_effect.cpp: the terrain, the drifting lake, the flying camera and
// the credits.
#include "effects/lake_effect.h"

#include "platform/api/gl_api.h"

#include <cmath>

#include "effects/graph_building.h"
#include "engine/portable_math.h"
#include "mesh/mesh_deformers.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_topology.h"
#include "mesh/mesh_uv_map.h"
#include "scene/mesh_display.h"
#include "texture/texture.h"

LakeEffect gLakeEffect;

namespace {

// The two mesh graphs. Both planes are 15000 units across; the lake is a
// coarse 8 x 8 grid with its texture repeated every 2500 units, the
// terrain a 64 x 64 grid whose texture spans 22500 units and whose
// vertices rise by the cloud's brightness.
zarnMeshGenPlane gLakePlane;
zarnMeshSubdivide gLakeGrid;
zarnMeshUVMap gLakeMap;

zarnMeshGenPlane gGroundPlane;
zarnMeshSubdivide gGroundGrid;
zarnMeshUVMap gGroundMap;
zarnMeshUVDistort gGroundRelief;

constexpr float kPlaneSide = 15000.0f;
constexpr int kLakeIterations = 3;
constexpr float kLakeTextureSize = 2500.0f;
constexpr int kGroundIterations = 6;
constexpr float kGroundTextureSize = 22500.0f;
constexpr float kReliefHeight = 4000.0f;

constexpr float kGroundY = -8.0f;
constexpr float kLakeY = 320.0f;
constexpr float kLakeDrift = 0.1f;  // texture widths per second along u
constexpr int kAdditive = 1;

// The clear colour doubles as the fog colour: the far terrain melts into
// the sky.
constexpr float kHaze[4] = {0.25f, 0.22f, 0.1f, 1.0f};
constexpr float kFogDensity = 0.35f;  // unused by linear fog, set all the same
constexpr float kFogStart = 100.0f;
constexpr float kFogEnd = 10000.0f;

// Credits: each name fades in after its delay, holds for a second and
// fades out; they sit in a row five units in front of the eye, seen
// through the lettering's own perspective.
struct Credit {
  const char* text;
  float delay;  // seconds of drawing before the fade-in
  float x;      // translation; y and z are shared
};
constexpr Credit kCredits[LakeEffect::kCreditCount] = {
    {"quillfex", 2.0f, -4.5f},   // code
    {"omvi", 4.0f, 1.0f},        // music
    {"brasselk", 6.0f, -4.5f},   // graphics
    {"yendrip", 8.0f, -0.5f},    // synthesizer
    {"tolvanim", 12.0f, -2.2f},    // words
};
constexpr float kCreditY = 0.5f;
constexpr float kCreditZ = -5.0f;
constexpr int kLastCredit = LakeEffect::kCreditCount - 1;

// The rule: a 2 pixel line across the screen just above the centre.
constexpr float kRuleWidth = 2.0f;
constexpr float kRuleHalfLength = 5.0f;
constexpr float kRuleY = 0.1f;
constexpr float kRuleZ = -1.0f;

}  // namespace

void LakeEffect::init(const TextureHandles& textures) {
  setFloat(gLakePlane, "width", kPlaneSide);
  setFloat(gLakePlane, "length", kPlaneSide);
  setInt(gLakeGrid, "iterations", kLakeIterations);
  setVector(gLakeMap, "center", 0.0f, 0.0f, 0.0f);
  setVector(gLakeMap, "size", kLakeTextureSize, 0.0f, kLakeTextureSize);

  setFloat(gGroundPlane, "width", kPlaneSide);
  setFloat(gGroundPlane, "length", kPlaneSide);
  setInt(gGroundGrid, "iterations", kGroundIterations);
  setVector(gGroundMap, "center", 0.0f, 0.0f, 0.0f);
  setVector(gGroundMap, "size", kGroundTextureSize, 0.0f, kGroundTextureSize);
  setFloat(gGroundRelief, "power", kReliefHeight);
  gGroundRelief.texture = asTexture(gRegistry.find("uvdistcloud"));

  gLakeGrid.addInput(&gLakePlane);
  gLakeMap.addInput(&gLakeGrid);
  gGroundGrid.addInput(&gGroundPlane);
  gGroundMap.addInput(&gGroundGrid);
  gGroundRelief.addInput(&gGroundMap);
  gRegistry.add(&gGroundRelief, "golv");
  gRegistry.add(&gLakeMap, "lake");

  zarnMtrlUVTexture* water = addMaterial(root_, textures[kBlueCloud]);
  setInt(*water, "blend", kAdditive);
  zarnSceneTransform* lift = addTransform(*water, 0.0f, kLakeY, 0.0f);
  auto* drift = addChild<zarnSceneUVTransform>(*lift);
  auto* flow = newNode<zarnRTIVarVectorAdd>();
  drift->replaceParameter(flow, "position");
  setVector(*flow, "origin", 0.0f, 0.0f, 0.0f);
  setVector(*flow, "add", kLakeDrift, 0.0f, 0.0f);
  addChild<zarnSceneMeshDisplay>(*addMesh(*drift, "lake"));

  zarnMtrlUVTexture* rock = addMaterial(root_, textures[kMountainTex]);
  addChild<zarnSceneMeshDisplay>(*addMesh(*addTransform(*rock, 0.0f, kGroundY, 0.0f), "golv"));

  text_.init();
  for (int i = 0; i < kCreditCount; ++i) faders_[i].start(kCredits[i].delay);
}

// The eye's ground position and the look-ahead distance are kept in single
// precision; everything else is worked out in double, as gluLookAt takes it.
LakeCameraPose LakeEffect::camera(float time) {
  const double t = time;
  const double h = 0.5 * t;
  const float ex = static_cast<float>(5500.0 * pmath::cos(h + 0.31415927) + 2000.0);
  const float ez = static_cast<float>(5500.0 * pmath::sin(h));
  const float lookAhead = static_cast<float>(2000.0 * pmath::sin(h) + 6000.0);
  LakeCameraPose pose;
  pose.eyeX = ex;
  pose.eyeY = 5000.0 * (0.45 * pmath::cos(t + 0.83775806) + 0.65) + 1000.0;
  pose.eyeZ = ez;
  pose.centreX = ex - lookAhead * pmath::sin(0.9 * h);
  pose.centreY = 500.0;
  pose.centreZ = ez + lookAhead * pmath::cos(0.5 * h);
  return pose;
}

const char* LakeEffect::creditText(int index) { return kCredits[index].text; }

float LakeEffect::ruleLevel() const {
  const CaptionFader& last = faders_[kLastCredit];
  return last.state == CaptionFader::kFadingOut ? last.level : 1.0f;
}

void LakeEffect::render(float time, float delta) {
  glClearColor(kHaze[0], kHaze[1], kHaze[2], kHaze[3]);
  glColor3f(1.0f, 1.0f, 1.0f);

  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, kHaze);
  glFogf(GL_FOG_DENSITY, kFogDensity);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
  glFogf(GL_FOG_START, kFogStart);
  glFogf(GL_FOG_END, kFogEnd);
  glEnable(GL_FOG);

  const LakeCameraPose pose = camera(time);
  gluLookAt(pose.eyeX, pose.eyeY, pose.eyeZ, pose.centreX, pose.centreY, pose.centreZ, 0.0, 1.0,
            0.0);
  root_.update(time, delta);
  glDisable(GL_FOG);

  drawCredits(delta);
}

void LakeEffect::drawCredits(float delta) {
  setLetteringProjection(&aspect_);

  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  for (int i = 0; i < kCreditCount; ++i) {
    glLoadIdentity();
    glTranslatef(kCredits[i].x, kCreditY, kCreditZ);
    faders_[i].advance(delta);  // sets the colour
    // A dark credit adds nothing to the frame.
    if (faders_[i].level > 0.0f) text_.drawString(kCredits[i].text);
  }

  glLoadIdentity();
  const float rule = ruleLevel();
  glColor3f(rule, rule, rule);
  glLineWidth(kRuleWidth);
  glBegin(GL_LINES);
  glVertex3f(-kRuleHalfLength, kRuleY, kRuleZ);
  glVertex3f(kRuleHalfLength, kRuleY, kRuleZ);
  glEnd();

  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}
