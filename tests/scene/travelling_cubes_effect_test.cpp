/*
 * Checks the node tree that the cubes effect builds in its init, and the sprites drawn at the
 * vertices of a mesh. The first test walks from the scene root through one material to 16
 * transforms and their cube references, comparing parameters without drawing; the second updates
 * single sprite nodes inside a feedback capture. Both call initialisedEffect() before they look up
 * "cube" in the global registry, so either can run first or alone.
 */
#include "effects/travelling_cubes_effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/node_arena.h"
#include "engine/random_stream.h"
#include "engine/registry.h"
#include "engine/variable.h"
#include "mesh/mesh.h"
#include "mesh/mesh_generators.h"
#include "platform/api/gl_api.h"
#include "scene/cube_tree.h"
#include "scene/feedback.h"
#include "scene/mesh_display.h"
#include "support/gl_context.h"

namespace {

using scene_test::captureFeedback;

// Made-up texture names, different from each other so that swapped handles would show. They are
// only compared, not drawn with.
constexpr GLuint kFakeCTexture = 901;
constexpr GLuint kFakeBlueFlare = 902;

// The effect is one global object whose init runs once per process.
TravellingCubesEffect& initialisedEffect() {
  // Set once the first caller has run the init; later callers get the same effect with its tree as
  // it is.
  static bool done = false;
  if (!done) {
    // Must stay directly before the init: another draw from the stream in between would shift the
    // rates in the table below.
    randomSeed(2.0f);
    TextureHandles handles;
    handles.names[kCTexture] = kFakeCTexture;
    handles.names[kBlueFlare] = kFakeBlueFlare;
    gTravellingCubesEffect.init(handles);
    done = true;
  }
  return gTravellingCubesEffect;
}

TEST(TravellingCubes, SixteenCubesWithReproducibleTumblingRates) {
  // Rates drawn from the stream right after randomSeed(2.0), three per cube
  // from x = -32 upwards, the first of each three going to z. Worked out
  // independently of the engine from the stream's definition.
  struct Cube {
    // Position along x. The cubes stand 4 apart, from -32 to -32 + 15 * 4 = 28.
    float x;
    Vec3 add;
  };
  // The rates are compared exactly, so the literals carry enough digits to round to the very same
  // float.
  const Cube expected[16] = {
      {-32, {3.351350784301758f, -9.165164947509766f, -8.012012481689453f}},
      {-28, {11.975975036621094f, 8.924924850463867f, 7.291290283203125f}},
      {-24, {-4.624624729156494f, 4.528528213500977f, 10.246246337890625f}},
      {-20, {-9.933934211730957f, -3.399399757385254f, -0.08408355712890625f}},
      {-16, {-1.2372369766235352f, 1.5255241394042969f, 3.951951026916504f}},
      {-12, {-7.387387275695801f, 11.399398803710938f, 8.924924850463867f}},
      {-8, {9.885885238647461f, -3.543543815612793f, 10.750749588012695f}},
      {-4, {-9.981982231140137f, 3.5675668716430664f, -6.834835052490234f}},
      {0, {-7.603603839874268f, -9.52552604675293f, 2.0300302505493164f}},
      {4, {6.474475860595703f, -3.6396398544311523f, 3.783782958984375f}},
      {8, {-7.4594597816467285f, -11.447447776794434f, 7.771770477294922f}},
      {12, {6.018016815185547f, 10.750749588012695f, -4.624624729156494f}},
      {16, {1.1411399841308594f, 2.894894599914551f, 2.9429426193237305f}},
      {20, {-11.08708667755127f, 1.0210208892822266f, -6.354354381561279f}},
      {24, {-8.44444465637207f, -0.3723726272583008f, -2.4624624252319336f}},
      {28, {-11.255254745483398f, -8.156156539916992f, 5.105104446411133f}},
  };
  zarnScene& root = initialisedEffect().sceneRoot();
  ASSERT_EQ(root.inputCount(), 1);
  zarnBase* material = root.inputAt(0);
  EXPECT_EQ(material->findParameter("handle")->getInt(), static_cast<int>(kFakeCTexture));
  ASSERT_EQ(material->inputCount(), 16);

  zarnBase* cubeMesh = gRegistry.find("cube");
  ASSERT_NE(cubeMesh, nullptr);
  for (int i = 0; i < 16; ++i) {
    // Newest first: input 0 is the cube at x = 28.
    const Cube& want = expected[15 - i];
    zarnBase* transform = material->inputAt(i);
    EXPECT_EQ(transform->findParameter("position")->getVector()->x, want.x);
    Variable* rotation = transform->findParameter("rotation");
    // The rotation is itself a node with "add" and "origin" parameters of its own, which the
    // checks below read through it.
    ASSERT_EQ(rotation->form, VarTypeVector);
    const Vec3* add = rotation->findParameter("add")->getVector();
    EXPECT_EQ(add->x, want.add.x) << "cube at x = " << want.x;
    EXPECT_EQ(add->y, want.add.y) << "cube at x = " << want.x;
    EXPECT_EQ(add->z, want.add.z) << "cube at x = " << want.x;
    const Vec3* origin = rotation->findParameter("origin")->getVector();
    EXPECT_EQ(origin->x, 0.0f);

    ASSERT_EQ(transform->inputCount(), 1);
    zarnBase* reference = transform->inputAt(0);
    // All 16 references resolve to the one registered mesh, while the display and the sprites hang
    // on each reference and not on the mesh.
    EXPECT_EQ(reference->resolved(), cubeMesh);
    ASSERT_EQ(reference->inputCount(), 2);
    // The display comes first, so the sprites glow over the cube.
    EXPECT_NE(dynamic_cast<zarnSceneMeshDisplay*>(reference->inputAt(0)), nullptr);
    auto* sprites = dynamic_cast<VertexSpriteNode*>(reference->inputAt(1));
    // Stops here if input 1 is of another type, since the cast then gives null and the next lines
    // would dereference it.
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(sprites->spriteTexture, kFakeBlueFlare);
    EXPECT_EQ(sprites->spriteSize, 1.0f);
  }

  // Box -> unique -> fixed corners: 8 unused corners, then four private
  // copies of each, every face showing the whole texture.
  const Mesh& mesh = *static_cast<Mesh*>(cubeMesh);
  // 8 original corners plus 6 faces * 4 private copies = 32.
  EXPECT_EQ(mesh.vertexCount, 32);
  EXPECT_EQ(mesh.faceCount, 6);
  const MeshTexCoord corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 4; ++k) {
      // faceCorners gives indices into vertices, so the texture corners are checked in the order
      // in which each face lists them.
      const MeshVertex& v = mesh.vertices[mesh.faceCorners(f)[k]];
      EXPECT_EQ(v.uv.u, corners[k].u);
      EXPECT_EQ(v.uv.v, corners[k].v);
      // The box reaches from -1 to 1 along x, so each corner lies at one end or the other.
      EXPECT_EQ(std::fabs(v.position.x), 1.0f);
    }
  }
}

// Supplies the GL context and view that drawing needs; the tree test above does without, as it
// only inspects nodes.
class VertexSprites : public ormel_test::GlTest {
 protected:
  void SetUp() override {
    ormel_test::GlTest::SetUp();
    scene_test::useFlatView();
  }
};

TEST_F(VertexSprites, OneSpritePerVertexOfTheOwnersMeshAndNoneWithoutAMesh) {
  ORMEL_NEEDS_GL_FEEDBACK();
  initialisedEffect();
  // Makes a new node for each case, so that none has an owner until it is added to one.
  auto sprites = [] { return newNode<VertexSpriteNode>(1.0f, 0u); };
  auto quadsDrawnBy = [](zarnBase* node) {
    // Mesa hands each quad to feedback as two triangles.
    return captureFeedback([&] { node->update(0, 0); }).polygons / 2;
  };

  zarnBase* reference = gRegistry.instance("cube");
  auto* onReference = sprites();
  reference->addInput(onReference);
  // One sprite for each stored vertex, the 8 unused corners included; counting only face corners
  // would give 24.
  EXPECT_EQ(quadsDrawnBy(onReference), 32);

  auto* box = newNode<zarnMeshGenCube>();
  // Called by hand because the capture below updates only the sprite node, not the box that owns
  // it.
  box->evaluate();
  auto* onMesh = sprites();
  box->addInput(onMesh);
  // A plain box shares its corners between faces, so it has 8 vertices. Here the owner is the mesh
  // itself, with no reference in between.
  EXPECT_EQ(quadsDrawnBy(onMesh), 8);

  auto* sceneNode = newNode<zarnScene>();
  auto* onSceneNode = sprites();
  sceneNode->addInput(onSceneNode);
  // The owner exists but is neither a mesh nor a reference to one.
  EXPECT_EQ(quadsDrawnBy(onSceneNode), 0);

  zarnBase* dangling = newNode<zarnBase>();
  dangling->linkMode = LinkReference;  // a reference to nothing
  auto* onDangling = sprites();
  dangling->addInput(onDangling);
  EXPECT_EQ(quadsDrawnBy(onDangling), 0);

  EXPECT_EQ(quadsDrawnBy(sprites()), 0);  // no owner at all
}

}  // namespace
