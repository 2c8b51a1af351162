// The opening scene, run inside the real show: start-up in the show's own
// order, then the lake drawn on every frame with '1' held.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

#include "effects/lake_effect.h"
#include "engine/registry.h"
#include "engine/variable.h"
#include "platform/api/gl_api.h"
#include "support/golden_image.h"
#include "mesh/mesh.h"
#include "shell/frame_grab.h"
#include "texture/texture_handles.h"

namespace {

const ormel_test::GoldenSet kGolden{"tests/effects/golden"};

constexpr int kFramesPerSecond = 30;
constexpr int kCreditCount = LakeEffect::kCreditCount;

// What the credits overlay stood at when a frame was finished.
struct CreditsSnapshot {
  std::array<int, kCreditCount> states;
  std::array<float, kCreditCount> levels;
  float rule;
  std::array<float, 4> clearColour;
};

struct LakeRun {
  int status = -1;
  std::map<int, GrabbedFrame> frames;
  std::map<int, CreditsSnapshot> credits;  // every frame
};

// Frames: 1 s (rule alone), 10 s (the reference picture), 17 s (the last
// credit and the rule have faded out).
constexpr int kRuleAloneFrame = 30;
constexpr int kReferenceFrame = 300;
constexpr int kAllFadedFrame = 510;

// One show per process: the effects are initialised once.
const LakeRun& lakeRun() {
  static const LakeRun run = [] {
    LakeRun result;
    FrameGrabRequest request;
    request.framesPerSecond = kFramesPerSecond;
    request.startMusic = [] {};  // silent: the timeline follows the show clock
    request.frames = {kRuleAloneFrame, kReferenceFrame, kAllFadedFrame};
    request.keys = {{0.0, '1', true}};
    request.beforeSwap = [&result](int frame, int effect) {
      if (effect != 0) return;
      CreditsSnapshot s;
      for (int i = 0; i < kCreditCount; ++i) {
        s.states[i] = gLakeEffect.creditFader(i).state;
        s.levels[i] = gLakeEffect.creditFader(i).level;
      }
      s.rule = gLakeEffect.ruleLevel();
      glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour.data());
      result.credits[frame] = s;
    };
    for (GrabbedFrame& f : grabFrames(request, &result.status)) result.frames[f.frame] = f;
    return result;
  }();
  return run;
}

std::string className(zarnBase* node) {
  if (node == nullptr) return "(no node)";
  char name[64] = {};
  node->getClassName(name, sizeof name - 1);
  return name;
}

Mesh& registeredMesh(const char* name) {
  zarnBase* node = gRegistry.find(name);
  EXPECT_NE(node, nullptr) << name;
  EXPECT_EQ(node->kind, NodeKindMesh) << name;
  return *static_cast<Mesh*>(node);
}

TEST(LakeCamera, FollowsItsPathAtKnownTimes) {
  // Worked out apart from the code, in double precision: at t = 0 the eye is on the x axis and
  // looks 6000 units along +z; at t = pi it has swung round to z = 5500.
  struct Case {
    float time;
    double eye[3];
    double centre[3];
  };
  const Case cases[] = {
      {0.0f, {7230.8108, 5755.5438, 0.0}, {7230.8108, 500.0, 6000.0}},
      {3.14159265f, {300.4065, 2744.4562, 5500.0}, {-7601.1002, 500.0, 11156.8543}},
  };
  for (const Case& c : cases) {
    const LakeCameraPose pose = LakeEffect::camera(c.time);
    const double got[6] = {pose.eyeX, pose.eyeY, pose.eyeZ, pose.centreX, pose.centreY, pose.centreZ};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[k], c.eye[k], 0.01) << "eye " << k << " at t = " << c.time;
      EXPECT_NEAR(got[3 + k], c.centre[k], 0.01) << "centre " << k << " at t = " << c.time;
    }
  }
}

TEST(LakeCamera, EyeStaysBetweenItsLowestAndHighestPoints) {
  double lowest = 1e9, highest = -1e9;
  for (int i = 0; i < 2000; ++i) {
    const double y = LakeEffect::camera(0.01f * i).eyeY;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  EXPECT_NEAR(lowest, 2000.0, 1.0);
  EXPECT_NEAR(highest, 6500.0, 1.0);
}

TEST(LakeContent, MeshesAreRegisteredGolvThenLake) {
  ASSERT_EQ(lakeRun().status, 0);
  Mesh& lake = registeredMesh("lake");
  Mesh& golv = registeredMesh("golv");
  EXPECT_EQ(lake.registryNext, &golv) << "golv is registered just before lake";
  EXPECT_EQ(className(&lake), "zarnMeshUVMap");
  EXPECT_EQ(className(&golv), "zarnMeshUVDistort");

  // 8 x 8 and 64 x 64 grids of quads over the same square; a plane of
  // width and length 15000 reaches 0.70710677 of that from the centre.
  struct Grid {
    Mesh* mesh;
    int vertices, faces;
  };
  for (const Grid& g : {Grid{&lake, 81, 64}, Grid{&golv, 4225, 4096}}) {
    EXPECT_EQ(g.mesh->vertexCount, g.vertices);
    EXPECT_EQ(g.mesh->faceCount, g.faces);
    EXPECT_EQ(g.mesh->faceKind, FaceQuads);
    Vec3 size;
    g.mesh->extent(&size);
    EXPECT_FLOAT_EQ(size.x, 2.0f * 0.70710677f * 15000.0f);
    EXPECT_FLOAT_EQ(size.z, 2.0f * 0.70710677f * 15000.0f);
  }
  // The lake is flat; the terrain rises from its plane by the cloud's
  // brightness, up to 4000.
  EXPECT_FLOAT_EQ(lake.bounds[2], 0.0f);
  EXPECT_FLOAT_EQ(lake.bounds[3], 0.0f);
  EXPECT_GE(golv.bounds[3], 0.0f);
  EXPECT_GT(golv.bounds[2], 1000.0f);
  EXPECT_LE(golv.bounds[2], 4000.0f * 2.0f);
}

TEST(LakeContent, TreeDrawsTheTerrainFirstAndTheDriftingLakeAddedOnIt) {
  ASSERT_EQ(lakeRun().status, 0);
  zarnScene& root = gLakeEffect.sceneRoot();
  ASSERT_EQ(root.inputCount(), 2);
  // Paths of input indices from the root, newest child first.
  struct Place {
    std::initializer_list<int> path;
    const char* className;
  };
  const Place shape[] = {
      {{0}, "zarnMtrlUVTexture"},  // terrain
      {{0, 0}, "zarnSceneTransform"},
      {{0, 0, 0}, "zarnBase"},  // reference node
      {{0, 0, 0, 0}, "zarnSceneMeshDisplay"},
      {{1}, "zarnMtrlUVTexture"},  // lake
      {{1, 0}, "zarnSceneTransform"},
      {{1, 0, 0}, "zarnSceneUVTransform"},
      {{1, 0, 0, 0}, "zarnBase"},
      {{1, 0, 0, 0, 0}, "zarnSceneMeshDisplay"},
  };
  bool shaped = true;
  for (const Place& place : shape) {
    zarnBase* node = &root;
    for (int index : place.path) node = node != nullptr ? node->inputAt(index) : nullptr;
    EXPECT_EQ(className(node), place.className);
    shaped = shaped && className(node) == place.className;
  }
  ASSERT_TRUE(shaped) << "the tree's shape differs; details above";

  zarnBase* rock = root.inputAt(0);
  zarnBase* water = root.inputAt(1);
  EXPECT_EQ(rock->findParameter("handle")->getInt(), int(gTextureHandles[kMountainTex]));
  EXPECT_EQ(rock->findParameter("blend")->getInt(), 0);
  EXPECT_EQ(water->findParameter("handle")->getInt(), int(gTextureHandles[kBlueCloud]));
  EXPECT_EQ(water->findParameter("blend")->getInt(), 1);

  zarnBase* ground = rock->inputAt(0);
  EXPECT_FLOAT_EQ(ground->findParameter("position")->getVector()->y, -8.0f);
  zarnBase* golvRef = ground->inputAt(0);
  EXPECT_EQ(golvRef->target, gRegistry.find("golv"));

  zarnBase* lift = water->inputAt(0);
  EXPECT_FLOAT_EQ(lift->findParameter("position")->getVector()->y, 320.0f);
  zarnBase* drift = lift->inputAt(0);
  Variable* flow = drift->findParameter("position");
  ASSERT_EQ(className(flow), "zarnRTIVarVectorAdd");
  const Vec3* add = flow->findParameter("add")->getVector();
  EXPECT_FLOAT_EQ(add->x, 0.1f);
  EXPECT_FLOAT_EQ(add->y, 0.0f);
  EXPECT_FLOAT_EQ(add->z, 0.0f);
  // The drift follows absolute time: updated at the last frame drawn.
  EXPECT_NEAR(flow->getVector()->x, 0.1f * kAllFadedFrame / kFramesPerSecond, 1e-4f);
  zarnBase* lakeRef = drift->inputAt(0);
  EXPECT_EQ(lakeRef->target, gRegistry.find("lake"));
}

TEST(LakeCredits, NamesAreShortAndDistinct) {
  for (int i = 0; i < kCreditCount; ++i) {
    ASSERT_NE(LakeEffect::creditText(i), nullptr);
    EXPECT_GT(std::strlen(LakeEffect::creditText(i)), 0u);
    for (int j = 0; j < i; ++j)
      EXPECT_STRNE(LakeEffect::creditText(i), LakeEffect::creditText(j));
  }
}

TEST(LakeCredits, FadeInOneAfterAnotherAndTheRuleGoesWithTheLast) {
  const LakeRun& run = lakeRun();
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.credits.count(kAllFadedFrame), 1u);
  constexpr float kDelays[kCreditCount] = {2, 4, 6, 8, 12};
  bool lastSeenFading = false;
  for (const auto& [frame, s] : run.credits) {
    const float t = float(frame + 1) / kFramesPerSecond;  // drawing time so far
    for (int i = 0; i < kCreditCount; ++i) {
      // Dark until its delay has passed; one frame of slack for the step
      // that leaves the waiting state.
      if (t < kDelays[i]) {
        EXPECT_EQ(s.levels[i], 0.0f) << "credit " << i << " frame " << frame;
      }
      if (t > kDelays[i] + 0.1f && t < kDelays[i] + 1.0f) {
        EXPECT_GT(s.levels[i], 0.0f) << "credit " << i << " frame " << frame;
      }
    }
    if (s.states[4] == 3) {
      lastSeenFading = true;
      EXPECT_EQ(s.rule, s.levels[4]) << frame;
    } else {
      EXPECT_EQ(s.rule, 1.0f) << "the rule is white from the first frame, frame " << frame;
    }
    const std::array<float, 4> haze = {0.25f, 0.22f, 0.1f, 1.0f};
    EXPECT_EQ(s.clearColour, haze) << frame;
  }
  EXPECT_TRUE(lastSeenFading);
  const CreditsSnapshot& end = run.credits.at(kAllFadedFrame);
  for (int i = 0; i < kCreditCount; ++i) EXPECT_EQ(end.levels[i], 0.0f) << i;
  EXPECT_EQ(end.rule, 0.0f);
}

// The rule is a 2 pixel line across the whole picture, 0.1 above the
// centre at depth 1 in a 60 degree view: rows 197 to 199 from the top.
int columnsWithWhiteRule(const GrabbedFrame& f) {
  int white = 0;
  for (int x = 0; x < f.width; ++x) {
    bool found = false;
    for (int y = 194; y <= 203 && !found; ++y) {
      const unsigned char* p = &f.rgb[(static_cast<std::size_t>(y) * f.width + x) * 3];
      found = p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
    if (found) ++white;
  }
  return white;
}

TEST(LakeCredits, RuleIsDrawnWhiteAndVanishesAfterTheLastCredit) {
  const LakeRun& run = lakeRun();
  ASSERT_EQ(run.frames.count(kRuleAloneFrame), 1u);
  ASSERT_EQ(run.frames.count(kAllFadedFrame), 1u);
  const GrabbedFrame& early = run.frames.at(kRuleAloneFrame);
  const GrabbedFrame& late = run.frames.at(kAllFadedFrame);
  EXPECT_EQ(columnsWithWhiteRule(early), early.width);
  EXPECT_LT(columnsWithWhiteRule(late), late.width / 10);
}

TEST(LakeCredits, PictureAtTenSecondsMatchesTheReference) {
  const LakeRun& run = lakeRun();
  ASSERT_EQ(run.frames.count(kReferenceFrame), 1u);
  const GrabbedFrame& f = run.frames.at(kReferenceFrame);
  EXPECT_EQ(f.effectIndex, 0);
  EXPECT_TRUE(ormel_test::matchesGolden(kGolden, "lake_10s", f.width, f.height, f.rgb));
}

}  // namespace
