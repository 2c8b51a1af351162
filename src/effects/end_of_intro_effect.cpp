// end_of_intro_effect.cpp: the floor, the pillars, the pulsing cube, the
// sky and the sprite ring of the closing scene.
#include "effects/end_of_intro_effect.h"

#include "platform/api/gl_api.h"

#include <cmath>

#include "effects/graph_building.h"
#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "mesh/mesh_deformers.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_topology.h"
#include "mesh/mesh_uv_map.h"
#include "scene/mesh_display.h"
#include "scene/render_helpers.h"
#include "scene/scene_light.h"
#include "texture/checker_texture.h"
#include "texture/noise_textures.h"
#include "texture/phong_texture.h"
#include "texture/texture_filters.h"
#include "texture/texture_mixers.h"
#include "texture/texture_upload.h"

EndOfIntroEffect gEndOfIntroEffect;

namespace {

// Texture operators. marble source -> marble; cloud -> difdist;
// difadd = light map x difdist.
zarnPerlinMarble gMarbleSource;
zarnGenChecker gChecker;
zarnPerlinDifCloud gCloud;
zarnFilterDistort gDifDist;
zarnGenPhong gLightMap;
zarnFilterConvolution gMarble;
zarnMixMul gDifAdd;

// Mesh operators, four chains.
zarnMeshGenPlane gFloorPlane;
zarnMeshSubdivide gFloorGrid;
zarnMeshUVMap gFloorMap;
zarnMeshUVDistort gFloorRelief;
zarnMeshGenSphere gSkyBall;
zarnMeshUVMap gSkyMap;
zarnMeshGenCube gSmallCube;
zarnMeshSubdivide gFineCube;
zarnMeshGenCylinder gPillarCore;
zarnMeshNoise gPillarNoise;
zarnMeshUVMap gPillarMap;

// Ring radii and base heights are drawn uniformly from 5 to 15.
constexpr float kRingSpread = 10.0f;
constexpr float kRingBase = 10.0f;
constexpr float kRingShift = 5.0f;

// Sprite k sits at angle 2k pi/128 around the y axis and turns with time;
// its height and size wave along the ring.
constexpr float kRingAngleStep = 0.024543693f;  // pi / 128 in single precision
constexpr float kRingWaveAmplitude = 2.0f;
constexpr float kRingWaveSpeed = 0.2f;
constexpr float kSizePhaseStep = 0.0078125f;  // 1 / 128
constexpr float kSizeAmplitude = 1.5f;
constexpr float kSizeSpeed = 2.0f;
constexpr float kSizeBase = 2.0f;
constexpr float kSpriteTint[3] = {0.75f, 0.75f, 1.0f};
constexpr int kAdditive = 1;

constexpr float kPillarCorner = 12.0f;
constexpr float kFloorY = -8.0f;
constexpr float kCubeY = 8.0f;
constexpr int kCullFrontFaces = 2;  // the sky is seen from inside

}  // namespace

void EndOfIntroEffect::init(const TextureHandles& textures) {
  spriteTexture_ = textures[kMetaPhong];
  // The draws alternate: radius, height, radius, ...
  for (int k = 0; k < kRingSize; ++k) {
    ringRadius_[k] = randomUnit() * kRingSpread + kRingBase - kRingShift;
    ringHeight_[k] = randomUnit() * kRingSpread + kRingBase - kRingShift;
  }
  buildTextures();
  buildMeshes();
  buildTree();
  gRegistry.add(&root_, "st_scene");
}

void EndOfIntroEffect::buildTextures() {
  setColor(gMarbleSource, "cola", 0.1f, 0.1f, 0.25f, 0.0f);
  setColor(gMarbleSource, "colb", 1.25f, 1.25f, 1.25f, 0.0f);
  setFloat(gMarbleSource, "seed", 6.0f);

  setColor(gChecker, "cola", 0.0f, 0.0f, 0.0f, 0.0f);
  setInt(gChecker, "size", 32);

  setColor(gCloud, "cola", 0.0f, 0.0f, 0.0f, 0.0f);
  setColor(gCloud, "colb", 2.0f, 1.5f, 1.0f, 2.0f);
  setFloat(gCloud, "seed", 4.0f);
  setInt(gCloud, "repeat", 3);

  setFloat(gDifDist, "xamount", 14.1f);
  setFloat(gDifDist, "yamount", 14.1f);
  setFloat(gDifDist, "freq", 8.0f);

  setColor(gLightMap, "cola", 0.0f, 0.0f, 0.0f, 0.0f);
  setColor(gLightMap, "colb", 1.0f, 1.0f, 1.0f, 1.0f);
  setFloat(gLightMap, "fallOff", 0.25f);

  setVector(gMarble, "conv1", 0.0f, -1.0f, -1.0f);
  setVector(gMarble, "conv2", 0.0f, 0.5f, 0.0f);
  setVector(gMarble, "conv3", 1.0f, 1.0f, 0.0f);
  setFloat(gMarble, "scale", 0.75f);

  gDifDist.addInput(&gCloud);
  gMarble.addInput(&gMarbleSource);
  gDifAdd.addInput(&gDifDist);
  gDifAdd.addInput(&gLightMap);  // input 0

  gRegistry.add(&gDifDist, "difdist");
  gRegistry.add(&gDifAdd, "difadd");
  gRegistry.add(&gMarble, "marble");
  gRegistry.add(&gChecker, "checker");

  // Uploading evaluates each graph; every generator reseeds the random
  // stream, so the order decides where the stream stands afterwards.
  checkerTexture_ = uploadTexture(&gChecker);
  difaddTexture_ = uploadTexture(&gDifAdd);
  difdistTexture_ = uploadTexture(&gDifDist);
  marbleTexture_ = uploadTexture(&gMarble);
}

void EndOfIntroEffect::buildMeshes() {
  setFloat(gFloorPlane, "width", 80.0f);
  setFloat(gFloorPlane, "length", 80.0f);
  setInt(gFloorGrid, "iterations", 4);
  setVector(gFloorMap, "center", 0.0f, 0.0f, 0.0f);
  setVector(gFloorMap, "size", 40.0f, 0.0f, 40.0f);

  setFloat(gSkyBall, "radius", 40.0f);
  setInt(gSkyMap, "type", UVMapSpherical);
  setInt(gSkyMap, "axis", 2);
  setVector(gSkyMap, "size", 40.0f, 40.0f, 40.0f);
  setVector(gSkyMap, "center", 0.0f, 0.0f, 0.0f);
  setFloat(gSkyMap, "widthwrap", 1.0f);
  setFloat(gSkyMap, "heightwrap", 1.0f);

  setFloat(gSmallCube, "width", 0.8f);
  setFloat(gSmallCube, "height", 0.8f);
  setFloat(gSmallCube, "length", 0.8f);
  setInt(gFineCube, "iterations", 3);

  setFloat(gPillarCore, "radius", 2.0f);
  setFloat(gPillarCore, "height", 16.0f);
  setInt(gPillarCore, "slices", 8);
  setVector(gPillarNoise, "scale", 1.1f, 1.0f, 1.1f);
  setFloat(gPillarNoise, "seed", 4.0f);
  setInt(gPillarMap, "type", UVMapCylindrical);
  setInt(gPillarMap, "axis", 2);
  setVector(gPillarMap, "size", 2.0f, 16.0f, 2.0f);
  setVector(gPillarMap, "center", 1.0f, 8.0f, 1.0f);
  setFloat(gPillarMap, "widthwrap", 2.0f);

  gPillarNoise.addInput(&gPillarCore);
  gPillarMap.addInput(&gPillarNoise);
  gFloorGrid.addInput(&gFloorPlane);
  gFloorMap.addInput(&gFloorGrid);
  gFloorRelief.addInput(&gFloorMap);
  setFloat(gFloorRelief, "power", 10.0f);
  gFloorRelief.texture = asTexture(gRegistry.find("difadd"));
  gSkyMap.addInput(&gSkyBall);
  gFineCube.addInput(&gSmallCube);

  gRegistry.add(&gFineCube, "st_finkub");
  gRegistry.add(&gFloorRelief, "st_golv");
  gRegistry.add(&gPillarMap, "st_pelare");
  gRegistry.add(&gSkyMap, "st_sphere");
}

// Siblings are drawn newest first: pillars, cube, sky, floor. The mesh
// graphs are evaluated in the order of the first instances: floor, sky,
// cube, pillars; each draws face colours from the random stream.
void EndOfIntroEffect::buildTree() {
  auto* light = addChild<zarnSceneLight>(root_);
  setFloat(*light, "shininess", 10.0f);
  sceneLight_ = light;

  zarnMtrlUVTexture* checker = addMaterial(*light, checkerTexture_);
  zarnBase* floor = addMesh(*addTransform(*checker, 0.0f, kFloorY, 0.0f), "st_golv");
  addChild<zarnSceneMeshDisplay>(*floor);

  zarnSceneTransform* skyPlace = addTransform(*light, 0.0f, 0.0f, 0.0f);
  zarnMtrlUVTexture* sky = addMaterial(*skyPlace, difaddTexture_);
  setInt(*sky, "culling", kCullFrontFaces);
  setInt(*sky, "vnasuv", 0);
  setInt(*sky, "lighting", 0);
  addChild<zarnSceneMeshDisplay>(*addMesh(*sky, "st_sphere"));

  // The cube turns 10, -8 and 20 degrees per second about x, y and z, and
  // the magnet blows it up into a star whose strength pulses with time:
  // power = -0.45 - 0.2 sin t.
  zarnSceneTransform* cubePlace = addTransform(*light, 0.0f, kCubeY, 0.0f);
  auto* tumble = newNode<zarnRTIVarVectorAdd>();
  cubePlace->replaceParameter(tumble, "rotation");
  setVector(*tumble, "add", 10.0f, -8.0f, 20.0f);
  zarnMtrlUVTexture* chrome = addMaterial(*cubePlace, difdistTexture_);
  setInt(*chrome, "vnasuv", 1);
  zarnBase* cube = addMesh(*chrome, "st_finkub");
  auto* magnet = addChild<zarnMeshMagnet>(*cube);
  setVector(*magnet, "position", 0.0f, 0.0f, 0.0f);
  setFloat(*magnet, "distfac", 1.75f);
  auto* pulse = newNode<zarnRTIVarFloatSin>();
  magnet->replaceParameter(pulse, "power");
  setFloat(*pulse, "radius", -0.2f);
  setFloat(*pulse, "origin", -0.45f);
  addChild<zarnSceneMeshDisplay>(*magnet);

  zarnMtrlUVTexture* marble = addMaterial(*light, marbleTexture_);
  setInt(*marble, "lighting", 1);
  constexpr float kCorners[4][2] = {{-kPillarCorner, -kPillarCorner},
                                    {kPillarCorner, -kPillarCorner},
                                    {-kPillarCorner, kPillarCorner},
                                    {kPillarCorner, kPillarCorner}};
  for (const auto& corner : kCorners) {
    zarnSceneTransform* place = addTransform(*marble, corner[0], kFloorY, corner[1]);
    addChild<zarnSceneMeshDisplay>(*addMesh(*place, "st_pelare"));
  }
}

Vec3 EndOfIntroEffect::eye(float t) {
  return {(5.0f * pmath::cos(0.33f * t) + 20.0f) * pmath::cos(t),
          5.0f * pmath::sin(-0.75f * t) * pmath::sin(0.75f * t) + 15.0f,
          (5.0f * pmath::sin(0.76f * t) + 20.0f) * (0.1f * pmath::cos(0.1f * t) + 1.0f) *
              pmath::sin(0.5f * t)};
}

RingSprite EndOfIntroEffect::ringSprite(int k, float t) const {
  const float a = static_cast<float>(2 * k) * kRingAngleStep;
  const float phi = a + t;
  RingSprite sprite;
  sprite.position = {ringRadius_[k] * pmath::cos(phi),
                     kRingWaveAmplitude * pmath::sin(a + kRingWaveSpeed * t) + ringHeight_[k],
                     ringRadius_[k] * pmath::sin(phi)};
  sprite.size = kSizeAmplitude * pmath::sin(static_cast<float>(4 * k) * kSizePhaseStep +
                                          kSizeSpeed * t) +
                kSizeBase;
  return sprite;
}

BigSceneTexture EndOfIntroEffect::uploadedTexture(int index) const {
  const BigSceneTexture uploads[kUploadCount] = {
      {"checker", &gChecker, checkerTexture_},
      {"difadd", &gDifAdd, difaddTexture_},
      {"difdist", &gDifDist, difdistTexture_},
      {"marble", &gMarble, marbleTexture_},
  };
  return uploads[index];
}

void EndOfIntroEffect::render(float time, float delta) {
  // Only the unlit sky shows this colour; it may pass 1 for one frame.
  if (fadeLevel_ < 1.0f)
    fadeLevel_ += delta;
  else
    fadeLevel_ = 1.0f;
  glColor3f(fadeLevel_, fadeLevel_, fadeLevel_);

  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vec3 at = eye(time);
  gluLookAt(at.x, at.y, at.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  // A point light at the eye.
  sceneLight_->findParameter("position")->setVector(at.x, at.y, at.z);
  root_.update(time, delta);

  // The whole ring shares the eye's modelview: one batch.
  glColor3f(kSpriteTint[0], kSpriteTint[1], kSpriteTint[2]);
  const SpriteBatch ring = beginSprites(spriteTexture_, kAdditive);
  for (int k = 0; k < kRingSize; ++k) {
    const RingSprite sprite = ringSprite(k, time);
    addSprite(ring, sprite.position, sprite.size);
  }
  endSprites(ring);
}
