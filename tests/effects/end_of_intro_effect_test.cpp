// The closing scene, run inside the real show: start-up in the show's own
// order, then the big scene drawn from the very first frame with '7' held.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "effects/end_of_intro_effect.h"
#include "engine/node_arena.h"
#include "engine/random_stream.h"
#include "engine/registry.h"
#include "engine/variable.h"
#include "platform/api/gl_api.h"
#include "support/golden_image.h"
#include "mesh/mesh.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_topology.h"
#include "shell/frame_grab.h"
#include "texture/noise_textures.h"
#include "texture/texture.h"
#include "texture/texture_library_operators.h"

namespace {

const ormel_test::GoldenSet kGolden{"tests/effects/golden"};

constexpr int kFramesPerSecond = 30;
constexpr int kReferenceFrame = 90;  // 3 s into the effect

// The state of the scene when a frame was finished.
struct SceneSnapshot {
  float fadeLevel;
  Vec3 light;
  std::vector<Vec3> cube;  // the magnet's vertices
};

struct BigSceneRun {
  int status = -1;
  GrabbedFrame reference;
  std::map<int, SceneSnapshot> snapshots;  // every frame
  // The uploaded images as GL holds them, read on the first frame.
  std::vector<std::vector<unsigned char>> uploads;
};

std::string className(zarnBase* node) {
  if (node == nullptr) return "(no node)";
  char name[64] = {};
  node->getClassName(name, sizeof name - 1);
  return name;
}

// The node at the end of a path of input indices from the scene root; null
// when the tree has no such node. The light's children are, newest first,
// pillars 0, cube 1, sky 2 and floor 3.
zarnBase* nodeAt(std::initializer_list<int> path) {
  zarnBase* node = &gEndOfIntroEffect.sceneRoot();
  for (int index : path) node = node != nullptr ? node->inputAt(index) : nullptr;
  return node;
}
zarnBase* lightNode() { return nodeAt({0}); }
// cube transform -> material -> reference -> magnet
Mesh* magnet() {
  zarnBase* node = nodeAt({0, 1, 0, 0, 0});
  return className(node) == "zarnMeshMagnet" ? static_cast<Mesh*>(node) : nullptr;
}

// One show per process: the effects are initialised once.
const BigSceneRun& bigSceneRun() {
  static const BigSceneRun run = [] {
    BigSceneRun result;
    FrameGrabRequest request;
    request.framesPerSecond = kFramesPerSecond;
    request.startMusic = [] {};  // silent: the timeline follows the show clock
    request.keepTextureImages = true;  // the images are set against their uploads
    request.frames = {kReferenceFrame};
    request.keys = {{0.0, '7', true}};
    request.beforeSwap = [&result](int frame, int effect) {
      if (effect != 6) return;
      SceneSnapshot s{};
      s.fadeLevel = gEndOfIntroEffect.fadeLevel();
      if (Variable* light = lightNode()->findParameter("position")) s.light = *light->getVector();
      if (const Mesh* cube = magnet()) {
        for (int i = 0; i < cube->vertexCount; ++i) s.cube.push_back(cube->vertices[i].position);
      }
      result.snapshots[frame] = s;
      if (frame != 0) return;
      for (int i = 0; i < EndOfIntroEffect::kUploadCount; ++i) {
        std::vector<unsigned char> bytes(256 * 256 * 4);
        glBindTexture(GL_TEXTURE_2D, gEndOfIntroEffect.uploadedTexture(i).handle);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        result.uploads.push_back(bytes);
      }
    };
    for (GrabbedFrame& f : grabFrames(request, &result.status))
      if (f.frame == kReferenceFrame) result.reference = f;
    return result;
  }();
  return run;
}

Mesh* registeredMesh(const char* name) {
  zarnBase* node = gRegistry.find(name);
  EXPECT_NE(node, nullptr) << name;
  if (node == nullptr || node->kind != NodeKindMesh) return nullptr;
  return static_cast<Mesh*>(node);
}

float distance(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(BigSceneCamera, CirclesTheCentreOnItsPath) {
  // Worked out apart from the code, in double precision.
  struct Case {
    float time;
    Vec3 eye;
  };
  const Case cases[] = {
      {0.0f, {25.0f, 15.0f, 0.0f}},
      {1.5707964f, {0.0f, 10.732233f, 19.150873f}},
      {2.0f, {-9.966701f, 10.025019f, 23.092560f}},
  };
  for (const Case& c : cases) {
    const Vec3 eye = EndOfIntroEffect::eye(c.time);
    EXPECT_NEAR(eye.x, c.eye.x, 1e-4f) << c.time;
    EXPECT_NEAR(eye.y, c.eye.y, 1e-4f) << c.time;
    EXPECT_NEAR(eye.z, c.eye.z, 1e-4f) << c.time;
  }
  const Vec3 start = EndOfIntroEffect::eye(0.0f);
  EXPECT_EQ(start.x, 25.0f);
  EXPECT_EQ(start.y, 15.0f);
  EXPECT_EQ(start.z, 0.0f);
}

TEST(BigSceneStartUp, RingFollowsTheStreamAsTheEarlierStepsLeaveIt) {
  ASSERT_EQ(bigSceneRun().status, 0);
  // The texture library leaves the stream seeded with 3.0 and sixteen
  // draws on; the past memories effect reseeds it from its next draw and
  // takes sixteen more. Then the ring draws, radius and height in turn.
  randomSeed(3.0f);
  for (int i = 0; i < 16; ++i) randomNext();
  randomSeed(static_cast<float>(randomNext()));
  for (int i = 0; i < 16; ++i) randomNext();
  for (int k = 0; k < EndOfIntroEffect::kRingSize; ++k) {
    const float radius = randomUnit() * 10.0f + 10.0f - 5.0f;
    const float height = randomUnit() * 10.0f + 10.0f - 5.0f;
    ASSERT_EQ(gEndOfIntroEffect.ringRadius(k), radius) << k;
    ASSERT_EQ(gEndOfIntroEffect.ringHeight(k), height) << k;
    EXPECT_GE(radius, 5.0f);
    EXPECT_LE(radius, 15.0f);
  }
}

TEST(BigSceneStartUp, MarbleHidesTheLibrarysAndUploadsMatchTheOperators) {
  const BigSceneRun& run = bigSceneRun();
  ASSERT_EQ(run.status, 0);
  const char* names[] = {"checker", "difadd", "difdist", "marble"};
  const char* classes[] = {"zarnGenPhong", "zarnMixMul", "zarnFilterDistort",
                           "zarnFilterConvolution"};
  ASSERT_EQ(run.uploads.size(), 4u);
  for (int i = 0; i < EndOfIntroEffect::kUploadCount; ++i) {
    const BigSceneTexture upload = gEndOfIntroEffect.uploadedTexture(i);
    EXPECT_STREQ(upload.name, names[i]);
    EXPECT_EQ(gRegistry.find(names[i]), upload.image) << names[i];
    EXPECT_EQ(className(upload.image), classes[i]) << names[i];
    std::vector<unsigned char> bytes(256 * 256 * 4);
    upload.image->toBytes(bytes.data(), 256, 256, 4);
    EXPECT_TRUE(bytes == run.uploads[i]) << names[i] << " differs from its GL texture";
  }
  EXPECT_NE(gRegistry.find("marble"), &gTextureLibrary.marble);
  // difadd multiplies the light map (input 0) by difdist.
  zarnBase* difadd = gRegistry.find("difadd");
  EXPECT_EQ(className(difadd->inputAt(0)), "zarnGenPhong");
  EXPECT_EQ(difadd->inputAt(1), gRegistry.find("difdist"));
}

TEST(BigSceneStartUp, MeshesHaveTheirShapes) {
  ASSERT_EQ(bigSceneRun().status, 0);
  struct Case {
    const char* name;
    const char* className;
    int faces;
    int32_t kind;
  };
  // 16 x 16 floor grid; the cube's 6 faces split three times; an 8 x 8
  // sphere; an 8-sided cylinder of 5 segments with fan caps.
  const Case cases[] = {
      {"st_golv", "zarnMeshUVDistort", 256, FaceQuads},
      {"st_finkub", "zarnMeshSubdivide", 384, FaceQuads},
      {"st_sphere", "zarnMeshUVMap", 112, FaceTriangles},
      {"st_pelare", "zarnMeshUVMap", 92, FaceTriangles},
  };
  for (const Case& c : cases) {
    Mesh* mesh = registeredMesh(c.name);
    ASSERT_NE(mesh, nullptr) << c.name;
    EXPECT_EQ(className(mesh), c.className) << c.name;
    EXPECT_EQ(mesh->faceCount, c.faces) << c.name;
    EXPECT_EQ(mesh->faceKind, c.kind) << c.name;
  }
  EXPECT_EQ(registeredMesh("st_golv")->vertexCount, 289);
  EXPECT_EQ(registeredMesh("st_finkub")->vertexCount, 386);
  // The spherical map gives the seam vertices twins of their own.
  EXPECT_GT(registeredMesh("st_sphere")->vertexCount, 58);

  // The floor rises from y = 0 by up to 10 times the brightness of difadd,
  // which is darkest at its rim.
  Mesh* floor = registeredMesh("st_golv");
  Vec3 size;
  floor->extent(&size);  // refreshes the bounds
  EXPECT_GE(floor->bounds[3], 0.0f);
  EXPECT_GT(floor->bounds[2], 1.0f);
  EXPECT_LE(floor->bounds[2], 10.0f * 2.0f);
}

TEST(BigSceneStartUp, TreeHoldsFloorSkyCubeAndFourPillarsSharingOneMesh) {
  ASSERT_EQ(bigSceneRun().status, 0);
  zarnScene& root = gEndOfIntroEffect.sceneRoot();
  EXPECT_EQ(gRegistry.find("st_scene"), &root);
  ASSERT_EQ(root.inputCount(), 1);
  ASSERT_EQ(lightNode()->inputCount(), 4);
  struct Place {
    std::initializer_list<int> path;
    const char* className;
  };
  const Place shape[] = {
      {{0}, "zarnSceneLight"},
      {{0, 0}, "zarnMtrlUVTexture"},   // pillars
      {{0, 1}, "zarnSceneTransform"},  // cube
      {{0, 1, 0}, "zarnMtrlUVTexture"},
      {{0, 1, 0, 0}, "zarnBase"},      // reference node
      {{0, 1, 0, 0, 0}, "zarnMeshMagnet"},
      {{0, 1, 0, 0, 0, 0}, "zarnSceneMeshDisplay"},
      {{0, 2}, "zarnSceneTransform"},  // sky
      {{0, 2, 0}, "zarnMtrlUVTexture"},
      {{0, 2, 0, 0, 0}, "zarnSceneMeshDisplay"},
      {{0, 3}, "zarnMtrlUVTexture"},   // floor
      {{0, 3, 0}, "zarnSceneTransform"},
      {{0, 3, 0, 0, 0}, "zarnSceneMeshDisplay"},
  };
  bool shaped = true;
  for (const Place& place : shape) {
    const std::string found = className(nodeAt(place.path));
    EXPECT_EQ(found, place.className);
    shaped = shaped && found == place.className;
  }
  ASSERT_TRUE(shaped) << "the tree's shape differs; details above";
  EXPECT_FLOAT_EQ(lightNode()->findParameter("shininess")->getFloat(), 10.0f);

  const GLuint checker = gEndOfIntroEffect.uploadedTexture(0).handle;
  const GLuint difadd = gEndOfIntroEffect.uploadedTexture(1).handle;
  const GLuint difdist = gEndOfIntroEffect.uploadedTexture(2).handle;
  const GLuint marble = gEndOfIntroEffect.uploadedTexture(3).handle;

  zarnBase* floor = nodeAt({0, 3});
  EXPECT_EQ(floor->findParameter("handle")->getInt(), int(checker));
  EXPECT_EQ(floor->inputAt(0)->findParameter("position")->getVector()->y, -8.0f);
  EXPECT_EQ(floor->inputAt(0)->inputAt(0)->target, gRegistry.find("st_golv"));

  zarnBase* sky = nodeAt({0, 2, 0});
  EXPECT_EQ(sky->findParameter("handle")->getInt(), int(difadd));
  EXPECT_EQ(sky->findParameter("culling")->getInt(), 2);
  EXPECT_EQ(sky->findParameter("lighting")->getInt(), 0);
  EXPECT_EQ(sky->inputAt(0)->target, gRegistry.find("st_sphere"));

  zarnBase* cube = nodeAt({0, 1});
  EXPECT_EQ(cube->findParameter("position")->getVector()->y, 8.0f);
  Variable* tumble = cube->findParameter("rotation");
  EXPECT_EQ(className(tumble), "zarnRTIVarVectorAdd");
  const Vec3* rate = tumble->findParameter("add")->getVector();
  EXPECT_EQ(rate->x, 10.0f);
  EXPECT_EQ(rate->y, -8.0f);
  EXPECT_EQ(rate->z, 20.0f);
  zarnBase* chrome = cube->inputAt(0);
  EXPECT_EQ(chrome->findParameter("handle")->getInt(), int(difdist));
  EXPECT_EQ(chrome->findParameter("vnasuv")->getInt(), 1);
  EXPECT_EQ(chrome->inputAt(0)->target, gRegistry.find("st_finkub"));

  zarnBase* pillars = nodeAt({0, 0});
  EXPECT_EQ(pillars->findParameter("handle")->getInt(), int(marble));
  ASSERT_EQ(pillars->inputCount(), 4);
  // Created at (-12, -12), (12, -12), (-12, 12), (12, 12); newest first.
  const float corners[4][2] = {{12, 12}, {-12, 12}, {12, -12}, {-12, -12}};
  zarnBase* pillarMesh = gRegistry.find("st_pelare");
  for (int i = 0; i < 4; ++i) {
    zarnBase* place = pillars->inputAt(i);
    const Vec3* at = place->findParameter("position")->getVector();
    EXPECT_EQ(at->x, corners[i][0]) << i;
    EXPECT_EQ(at->y, -8.0f) << i;
    EXPECT_EQ(at->z, corners[i][1]) << i;
    zarnBase* reference = place->inputAt(0);
    EXPECT_EQ(reference->linkMode, LinkReference) << i;
    EXPECT_EQ(reference->target, pillarMesh) << i;
    EXPECT_EQ(className(reference->inputAt(0)), "zarnSceneMeshDisplay") << i;
  }
}

// The face colours record the order in which the mesh graphs drew from the
// random stream. After the uploads the stream stands where the marble
// source left it, whatever came before; the floor, the sky, the cube and
// the pillar must then follow in that order.
TEST(BigSceneStartUp, MeshGraphsAreEvaluatedFloorSkyCubePillar) {
  ASSERT_EQ(bigSceneRun().status, 0);
  auto* marbleSource = newNode<zarnPerlinMarble>();
  marbleSource->findParameter("seed")->setFloat(6.0f);
  marbleSource->evaluate();

  // Face colours depend on the number of faces only, not on sizes.
  auto subdivided = [](Mesh* base, int iterations) {
    auto* split = newNode<zarnMeshSubdivide>();
    split->findParameter("iterations")->setInt(iterations);
    split->addInput(base);
    split->evaluate();
    return static_cast<Mesh*>(split);
  };
  struct Step {
    const char* name;
    Mesh* replay;
  };
  const Step steps[] = {
      {"st_golv", subdivided(newNode<zarnMeshGenPlane>(), 4)},
      {"st_sphere",
       [] {
         auto* m = newNode<zarnMeshGenSphere>();
         m->evaluate();
         return static_cast<Mesh*>(m);
       }()},
      {"st_finkub", subdivided(newNode<zarnMeshGenCube>(), 3)},
      {"st_pelare",
       [] {
         auto* m = newNode<zarnMeshGenCylinder>();
         m->evaluate();
         return static_cast<Mesh*>(m);
       }()},
  };
  for (const Step& step : steps) {
    const Mesh* shown = registeredMesh(step.name);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->faceCount, step.replay->faceCount) << step.name;
    for (int f = 0; f < shown->faceCount; ++f) {
      const Color4& a = shown->faceColors[f];
      const Color4& b = step.replay->faceColors[f];
      ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << step.name << " face " << f;
    }
  }
}

TEST(BigSceneFrames, FadeRisesByDeltaForAboutASecondThenStaysAtOne) {
  const BigSceneRun& run = bigSceneRun();
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.snapshots.count(0), 1u);
  // The show's first two frames have no delta: the first one ends before
  // the clock is running, the second is the first after its reset.
  EXPECT_EQ(run.snapshots.at(0).fadeLevel, 0.0f);
  EXPECT_EQ(run.snapshots.at(1).fadeLevel, 0.0f);
  EXPECT_NEAR(run.snapshots.at(2).fadeLevel, 1.0f / kFramesPerSecond, 1e-6f);
  int framesAboveOne = 0;
  float previous = 0.0f;
  for (const auto& [frame, s] : run.snapshots) {
    if (s.fadeLevel > 1.0f) ++framesAboveOne;
    if (previous < 1.0f) {
      EXPECT_GE(s.fadeLevel, previous) << frame;
    } else {
      EXPECT_EQ(s.fadeLevel, 1.0f) << frame;
    }
    previous = s.fadeLevel;
  }
  EXPECT_LE(framesAboveOne, 1);
  // Thirty frames of 1/30 s reach 1 at frame 31 or pass it at 32.
  EXPECT_EQ(run.snapshots.at(33).fadeLevel, 1.0f);
  EXPECT_EQ(run.snapshots.at(kReferenceFrame).fadeLevel, 1.0f);
}

TEST(BigSceneFrames, LightTravelsWithTheEye) {
  const BigSceneRun& run = bigSceneRun();
  ASSERT_EQ(run.status, 0);
  const Vec3 first = run.snapshots.at(0).light;
  EXPECT_EQ(first.x, 25.0f);
  EXPECT_EQ(first.y, 15.0f);
  EXPECT_EQ(first.z, 0.0f);
  for (int frame : {1, 45, kReferenceFrame}) {
    const Vec3 eye = EndOfIntroEffect::eye(float(frame) / kFramesPerSecond);
    const Vec3 light = run.snapshots.at(frame).light;
    EXPECT_NEAR(light.x, eye.x, 1e-3f) << frame;
    EXPECT_NEAR(light.y, eye.y, 1e-3f) << frame;
    EXPECT_NEAR(light.z, eye.z, 1e-3f) << frame;
  }
}

// The magnet reads its power one frame late: 0 on the first frame, which
// pulls every vertex onto the centre; from then on -0.45 - 0.2 sin t of
// the frame before, which blows the face centres out farther than the
// corners into a star.
TEST(BigSceneFrames, MagnetCollapsesTheCubeFirstAndThenBlowsItIntoAStar) {
  const BigSceneRun& run = bigSceneRun();
  ASSERT_EQ(run.status, 0);
  const Mesh* fine = registeredMesh("st_finkub");
  ASSERT_NE(fine, nullptr);
  const SceneSnapshot& first = run.snapshots.at(0);
  ASSERT_EQ(first.cube.size(), std::size_t(fine->vertexCount));
  for (const Vec3& p : first.cube) ASSERT_EQ(distance(p), 0.0f);

  Vec3 size;
  const_cast<Mesh*>(fine)->extent(&size);
  const float diagonal = distance(size);
  // Vertex 0 is a corner; the face centres lie on the axes.
  std::vector<int> faceCentres;
  for (int i = 0; i < fine->vertexCount; ++i) {
    const Vec3& p = fine->vertices[i].position;
    const int zeros = (p.x == 0.0f) + (p.y == 0.0f) + (p.z == 0.0f);
    if (zeros == 2) faceCentres.push_back(i);
  }
  ASSERT_EQ(faceCentres.size(), 6u);

  for (int frame : {1, 30, kReferenceFrame}) {
    const float before = float(frame - 1) / kFramesPerSecond;
    const float power = -0.45f - 0.2f * std::sin(before);
    const SceneSnapshot& s = run.snapshots.at(frame);
    ASSERT_EQ(s.cube.size(), first.cube.size()) << frame;
    auto expectedScale = [&](float r) { return std::pow(r * 1.75f / diagonal, 1.0f / power); };
    const float corner = distance(fine->vertices[0].position);
    EXPECT_NEAR(distance(s.cube[0]) / corner, expectedScale(corner), 1e-3f) << frame;
    for (int i : faceCentres) {
      const float r = distance(fine->vertices[i].position);
      EXPECT_NEAR(distance(s.cube[i]) / r, expectedScale(r), 1e-3f) << frame << " vertex " << i;
      EXPECT_GT(distance(s.cube[i]), distance(s.cube[0])) << "a star, frame " << frame;
    }
  }
}

TEST(BigSceneFrames, RingSpritesOrbitTheVerticalAxis) {
  ASSERT_EQ(bigSceneRun().status, 0);
  const float r0 = gEndOfIntroEffect.ringRadius(0);
  const float h0 = gEndOfIntroEffect.ringHeight(0);
  const float r32 = gEndOfIntroEffect.ringRadius(32);
  const float h32 = gEndOfIntroEffect.ringHeight(32);
  struct Case {
    int k;
    float time;
    Vec3 position;
    float size;
  };
  const Case cases[] = {
      {0, 0.0f, {r0, h0, 0.0f}, 2.0f},
      // A quarter turn further round the ring, and the wave at its crest.
      {32, 0.0f, {0.0f, h32 + 2.0f, r32}, 3.2622065f},
      // Half a turn later sprite 0 is on the far side, raised by the wave.
      {0, 3.1415927f, {-r0, h0 + 2.0f * std::sin(0.62831855f), 0.0f}, 2.0f},
  };
  for (const Case& c : cases) {
    const RingSprite s = gEndOfIntroEffect.ringSprite(c.k, c.time);
    EXPECT_NEAR(s.position.x, c.position.x, 1e-4f) << c.k << " at " << c.time;
    EXPECT_NEAR(s.position.y, c.position.y, 1e-4f) << c.k << " at " << c.time;
    EXPECT_NEAR(s.position.z, c.position.z, 1e-4f) << c.k << " at " << c.time;
    EXPECT_NEAR(s.size, c.size, 1e-4f) << c.k << " at " << c.time;
  }
}

TEST(BigSceneFrames, PictureThreeSecondsInMatchesTheReference) {
  const BigSceneRun& run = bigSceneRun();
  ASSERT_EQ(run.reference.frame, kReferenceFrame);
  EXPECT_EQ(run.reference.effectIndex, 6);
  EXPECT_TRUE(ormel_test::matchesGolden(kGolden, "end_of_intro_3s", run.reference.width,
                                        run.reference.height, run.reference.rgb));
}

}  // namespace
