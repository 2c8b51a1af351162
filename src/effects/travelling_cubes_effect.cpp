// travelling_cubes_effect.cpp: the cube row and its corner sprites.
#include "effects/travelling_cubes_effect.h"

#include "effects/graph_building.h"
#include "engine/random_stream.h"
#include "mesh/mesh.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_topology.h"
#include "mesh/mesh_uv_map.h"
#include "scene/mesh_display.h"
#include "scene/render_helpers.h"

TravellingCubesEffect gTravellingCubesEffect;

namespace {

// The mesh graph: a box from -1 to 1 on every axis, every face given
// corners of its own, every face showing the whole texture. The nodes
// exist from process start; init gives them their parameters.
zarnMeshGenCube gCubeBox;
zarnMeshUnique gCubeUnique;
zarnMeshUVMap gCubeMapped;

constexpr float kCubeHalfSide = 1.0f;
constexpr float kSpriteSize = 1.0f;
constexpr int kAdditive = 1;

// Sixteen cubes, 4 apart, created from x = -32 upwards.
constexpr int kCubeCount = 16;
constexpr float kFirstCubeX = -32.0f;
constexpr float kCubeSpacing = 4.0f;

// Each cube turns at a constant rate between -12 and 12 degrees per second
// about each axis.
constexpr float kRateSpan = 24.0f;
constexpr float kRateOffset = 12.0f;

float randomRate() { return kRateSpan * randomUnit() - kRateOffset; }

}  // namespace

VertexSpriteNode::VertexSpriteNode(float size, GLuint texture)
    : zarnScene(SceneTypeMeshDisplay), spriteSize(size), spriteTexture(texture) {}

int VertexSpriteNode::update(float time, float delta) {
  (void)time;
  (void)delta;
  zarnBase* source = owner != nullptr ? owner->resolved() : nullptr;
  if (source == nullptr || source->kind != NodeKindMesh) return 0;
  const Mesh& mesh = *static_cast<const Mesh*>(source);
  glColor3f(1.0f, 1.0f, 1.0f);
  // One batch per cube: every corner shares the cube's modelview.
  const SpriteBatch batch = beginSprites(spriteTexture, kAdditive);
  for (int i = 0; i < mesh.vertexCount; ++i) addSprite(batch, mesh.vertices[i].position, spriteSize);
  endSprites(batch);
  return 0;
}

void TravellingCubesEffect::init(const TextureHandles& textures) {
  setFloat(gCubeBox, "width", kCubeHalfSide);
  setFloat(gCubeBox, "length", kCubeHalfSide);
  setFloat(gCubeBox, "height", kCubeHalfSide);
  gCubeUnique.addInput(&gCubeBox);

  setVector(gCubeMapped, "center", 0.0f, 0.0f, 0.0f);
  setVector(gCubeMapped, "size", 1.0f, 1.0f, 1.0f);
  setInt(gCubeMapped, "type", UVMapFixedCorners);
  gCubeMapped.addInput(&gCubeUnique);
  gRegistry.add(&gCubeMapped, "cube");

  spriteSize_ = kSpriteSize;
  spriteTexture_ = textures[kBlueFlare];

  zarnMtrlUVTexture* material = addMaterial(root_, textures[kCTexture]);
  for (int i = 0; i < kCubeCount; ++i) {
    zarnSceneTransform* transform =
        addTransform(*material, kFirstCubeX + kCubeSpacing * static_cast<float>(i), 0.0f, 0.0f);

    auto* spin = newNode<zarnRTIVarVectorAdd>();
    transform->replaceParameter(spin, "rotation");
    setVector(*spin, "origin", 0.0f, 0.0f, 0.0f);
    // The first rate drawn goes to z, the last to x.
    const float z = randomRate();
    const float y = randomRate();
    const float x = randomRate();
    setVector(*spin, "add", x, y, z);

    zarnBase* cube = addMesh(*transform, "cube");
    addChild<VertexSpriteNode>(*cube, spriteSize_, spriteTexture_);
    addChild<zarnSceneMeshDisplay>(*cube);
  }
}

void TravellingCubesEffect::render(float time, float delta) {
  glDisable(GL_LIGHTING);
  root_.update(time, delta);
}
