// The five deformers: their formulas, the copy-once rule, degenerate
// sources, and the per-frame path under a mesh in a tree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/node_arena.h"
#include "engine/random_stream.h"
#include "engine/variable.h"
#include "mesh/mesh_deformers.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_topology.h"
#include "mesh/mesh_uv_map.h"
#include "mesh_fixtures.h"
#include "texture/texture.h"

namespace {

// The mesh has points but no faces, enough for deformers that work from positions and their
// extent. Adding or moving a point can change that extent, and with it the expected result of the
// others.
MeshModifier* lineMesh(std::initializer_list<Vec3> points) {
  auto* mesh = newNode<MeshModifier>();
  fillMesh(*mesh, points, {}, FaceTriangles);
  return mesh;
}

// Catches NaN and infinity in vertices that a test does not compare one by one.
bool allFinite(const Mesh& mesh) {
  for (const Vec3& p : positionsOf(mesh)) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  }
  return true;
}

TEST(MagnetDeformer, PullsWithinTheRadiusAndLeavesTheRest) {
  // Diagonal 5: (0, 0, 0) to (3, 4, 0).
  auto* source = lineMesh({{0, 0, 0}, {3, 4, 0}, {1.5f, 2, 0}, {0.6f, 0.8f, 0}});
  auto* magnet = newNode<zarnMeshMagnet>();
  // The expected results follow target + (p - target) * t^(1 / power), where t is the distance
  // from the magnet divided by the diagonal times distfac. Here the magnet is at the origin and
  // the divisor is 5, so (0.6, 0.8, 0) has t = 0.2 and ends at a fifth of its position, (0.12,
  // 0.16, 0).
  magnet->findParameter("power")->setFloat(1);
  magnet->findParameter("distfac")->setFloat(1);
  evaluatedOn(magnet, source);
  EXPECT_EQ(magnet->vertices[0].position, (Vec3{0, 0, 0})) << "at the magnet";
  EXPECT_EQ(magnet->vertices[1].position, (Vec3{3, 4, 0})) << "at the full radius";
  EXPECT_TRUE(vecNear(magnet->vertices[2].position, Vec3{0.75f, 1, 0}, 1e-6f)) << "half way in, half way pulled";
  EXPECT_TRUE(vecNear(magnet->vertices[3].position, Vec3{0.12f, 0.16f, 0}, 1e-6f));

  // power 2 moves the fraction 1 - sqrt(t).
  auto* square = newNode<zarnMeshMagnet>();
  square->findParameter("power")->setFloat(2);
  square->findParameter("distfac")->setFloat(1);
  // The point (0.75, 1, 0) is 1.25 away, so t = 0.25 and its root is 0.5: half the distance
  // remains.
  evaluatedOn(square, lineMesh({{0, 0, 0}, {3, 4, 0}, {0.75f, 1, 0}}));
  EXPECT_TRUE(vecNear(square->vertices[2].position, Vec3{0.375f, 0.5f, 0}, 1e-6f));
}

TEST(MagnetDeformer, ZeroDistanceFactorCollapsesOntoThePosition) {
  // distfac is left at its default in both passes. The second pass moves the target off the centre
  // and changes the power, so the collapse cannot depend on either default.
  for (bool classDefaults : {true, false}) {
    auto* magnet = newNode<zarnMeshMagnet>();
    Vec3 target{0, 0, 0};
    if (!classDefaults) {
      target = {0.5f, 0.25f, -0.75f};
      magnet->findParameter("position")->setVector(target.x, target.y, target.z);
      magnet->findParameter("power")->setFloat(3);
    }
    evaluatedOn(magnet, newNode<zarnMeshGenCube>());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(magnet->vertices[i].position, target) << i;
  }
}

TEST(MagnetDeformer, NegativePowerPushesAwayButNotFromItsOwnCentre) {
  auto* magnet = newNode<zarnMeshMagnet>();
  // At the magnet itself t is 0, and 0 to a negative power is infinite. That vertex has to be left
  // alone or it would turn into NaN, which the finite check at the end would catch.
  magnet->findParameter("power")->setFloat(-1);
  magnet->findParameter("distfac")->setFloat(1);
  evaluatedOn(magnet, lineMesh({{0, 0, 0}, {3, 4, 0}, {1.5f, 2, 0}}));
  EXPECT_EQ(magnet->vertices[0].position, (Vec3{0, 0, 0})) << "no direction to push along";
  EXPECT_TRUE(vecNear(magnet->vertices[2].position, Vec3{3, 4, 0}, 1e-6f)) << "t^-1 = 2: pushed out by its distance";
  EXPECT_TRUE(allFinite(*magnet));
}

TEST(SkewDeformer, DefaultsAreTheIdentityAndTheExampleShearsTheTop) {
  auto* box = newNode<zarnMeshGenCube>();
  auto* same = newNode<zarnMeshSkew>();
  evaluatedOn(same, box);
  EXPECT_EQ(positionsOf(*same), positionsOf(*box));

  auto* skew = newNode<zarnMeshSkew>();
  // Only the upper end is pushed, so the bottom corners must stay where they are and the top ones
  // move along +x.
  skew->findParameter("power2")->setFloat(1);
  evaluatedOn(skew, box);
  const float shift = 2 / (2 * std::sqrt(3.0f));  // height 2 over the diagonal
  for (int i = 0; i < 8; ++i) {
    Vec3 p = box->vertices[i].position;
    if (p.y > 0) p.x += shift;
    EXPECT_TRUE(vecNear(skew->vertices[i].position, p, 1e-6f)) << i;
  }

  // Direction 90 shears along +z; power1 shifts the bottom as well.
  auto* turned = newNode<zarnMeshSkew>();
  turned->findParameter("direction")->setFloat(90);
  // With equal powers the shift is 0.5 at every height, so the whole box slides and the diagonal
  // drops out of the result.
  turned->findParameter("power1")->setFloat(0.5f);
  turned->findParameter("power2")->setFloat(0.5f);
  evaluatedOn(turned, box);
  for (int i = 0; i < 8; ++i) {
    Vec3 p = box->vertices[i].position;
    p.z += 0.5f;
    EXPECT_TRUE(vecNear(turned->vertices[i].position, p, 1e-6f)) << i;
  }
}

TEST(BendDeformer, DefaultsAreTheIdentityAndNinetyDegreesTurnsTheTop) {
  auto* box = newNode<zarnMeshGenCube>();
  auto* same = newNode<zarnMeshBend>();
  evaluatedOn(same, box);
  EXPECT_EQ(positionsOf(*same), positionsOf(*box));

  // Extent along y H = 2. The top of the axis turns by 45 degrees about z
  // and the offset from the axis by the full 90.
  auto* bend = newNode<zarnMeshBend>();
  bend->findParameter("amount")->setFloat(90);
  // The points themselves set the extent that the bend is spread over, so the one at y = 1 is half
  // way up only because others reach y = 2.
  evaluatedOn(bend, lineMesh({{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {0, 1, 0}}));
  const float r = std::sqrt(0.5f);
  EXPECT_EQ(bend->vertices[0].position, (Vec3{0, 0, 0}));
  EXPECT_TRUE(vecNear(bend->vertices[1].position, Vec3{2 * r, 2 * r, 0}, 1e-6f));
  // The axis point at the top lands on (2r, 2r, 0), and the offset (1, 0, 0) turned by 90 degrees
  // becomes (0, -1, 0). Their sum is the expected position.
  EXPECT_TRUE(vecNear(bend->vertices[2].position, Vec3{2 * r, 2 * r - 1, 0}, 1e-6f));
  // At half height the turn is 45 degrees and the axis point moves by half of that, 22.5 degrees
  // or pi / 8.
  const float s = std::sin(kMeshPi / 8), c = std::cos(kMeshPi / 8);
  EXPECT_TRUE(vecNear(bend->vertices[3].position, Vec3{s, c, 0}, 1e-6f)) << "half way up, a quarter of the turn";
}

TEST(NoiseDeformer, OffsetsAreTheStreamDrawsFromTheSeed) {
  auto* box = newNode<zarnMeshGenCube>();
  auto* noise = newNode<zarnMeshNoise>();
  noise->findParameter("scale")->setVector(1, 2, 4);
  noise->findParameter("seed")->setFloat(9);
  evaluatedOn(noise, box);

  // The noise has already run, so seeding again replays its stream from the start.
  randomSeed(9.0f);
  for (int i = 0; i < 8; ++i) {
    const float d1 = randomUnit(), d2 = randomUnit(), d3 = randomUnit();
    const Vec3& p = box->vertices[i].position;
    // The draws are used in reverse: the third moves x, the second y and the first z. Swapping
    // them would change the shape of any content built from a seed.
    EXPECT_EQ(noise->vertices[i].position, (Vec3{p.x + d3, p.y + d2 * 2, p.z + d1 * 4})) << i;
  }
  // Taken after the 24 draws for 8 vertices, this value marks where the deformer left the shared
  // stream.
  const int after = randomNext();

  // A re-run from the same seed gives the same shape and stream state.
  const std::vector<Vec3> first = positionsOf(*noise);
  // An unrelated seed disturbs the stream first, so the match below shows that deform() seeds it
  // itself. It also shows that offsets are added to the source's positions and do not pile up on
  // the last result.
  randomSeed(123.0f);
  noise->deform(*box);
  EXPECT_EQ(positionsOf(*noise), first);
  EXPECT_EQ(randomNext(), after);
}

TEST(NoiseDeformer, ZeroScaleStillAdvancesTheStream) {
  auto* box = newNode<zarnMeshGenCube>();
  auto* noise = newNode<zarnMeshNoise>();
  noise->findParameter("seed")->setFloat(4);
  evaluatedOn(noise, box);
  EXPECT_EQ(positionsOf(*noise), positionsOf(*box));
  const int after = randomNext();
  randomSeed(4.0f);
  // Three draws for each of 8 vertices are used up even when they move nothing, so a scale of 0
  // does not shift the numbers that later users of the stream get.
  for (int i = 0; i < 3 * 8; ++i) randomNext();
  EXPECT_EQ(randomNext(), after);
}

// Filling the whole texture makes the brightness the same wherever a texture coordinate points.
TextureGenerator* solidTexture(float grey) {
  auto* texture = newNode<TextureGenerator>();
  for (int y = 0; y < texture->height; ++y) {
    for (int x = 0; x < texture->width; ++x) texture->setPixel(x, y, {grey, grey, grey, 1});
  }
  return texture;
}

// The unshared box has one normal per face, so a white texture moves
// every corner copy by "power" along its own face's normal.
TEST(UVDistortDeformer, DisplacesAlongTheNormalsByBrightness) {
  auto* unique = newNode<zarnMeshUnique>();
  unique->addInput(newNode<zarnMeshGenCube>());
  auto* map = newNode<zarnMeshUVMap>();
  map->findParameter("type")->setInt(UVMapFixedCorners);
  map->addInput(unique);
  // Evaluated here because the checks read the map's own positions, and computeNormals() below
  // works on its faces.
  map->evaluate();

  auto* black = newNode<zarnMeshUVDistort>();
  black->texture = solidTexture(0);
  evaluatedOn(black, map);
  EXPECT_EQ(positionsOf(*black), positionsOf(*map));

  auto* missing = newNode<zarnMeshUVDistort>();
  evaluatedOn(missing, map);
  EXPECT_EQ(positionsOf(*missing), positionsOf(*map)) << "no texture, no displacement";

  auto* white = newNode<zarnMeshUVDistort>();
  white->texture = solidTexture(1);
  white->findParameter("power")->setFloat(2);
  evaluatedOn(white, map);
  map->computeNormals();
  for (int f = 0; f < 6; ++f) {
    for (int k = 0; k < 4; ++k) {
      // The face-corner copies follow the 8 original vertices, four to a face: face 2, corner 1 is
      // vertex 17.
      const int i = 8 + 4 * f + k;
      Vec3 expected;
      // White has brightness 1 and the power is 2, so each copy moves 2 units along its face
      // normal.
      scale(expected, map->faceNormals[f], 2);
      add(expected, expected, map->vertices[i].position);
      EXPECT_TRUE(vecNear(white->vertices[i].position, expected, 1e-6f)) << i;
    }
  }
}

TEST(UVDistortDeformer, TextureCoordinatesWrapEveryUnit) {
  // One lit pixel at (64, 192); u and v address 256 pixels per unit,
  // truncated toward zero and cut to their low 8 bits.
  auto* texture = newNode<TextureGenerator>();
  // Brightness is the mean of the three colour channels, so a red of 3 gives exactly 1, and with
  // the power at its default the lit vertices rise by 1.
  texture->setPixel(64, 192, {3, 0, 0, 1});
  auto* source = newNode<MeshModifier>();
  // Both quads lie in the plane y = 0 and are wound to face up, so a displacement shows only in y.
  fillMesh(*source, {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {1, 0, -1}, {2, 0, 0}, {2, 0, -1}},
           {{0, 1, 3, 2}, {1, 4, 5, 3}}, FaceQuads);
  // For the second pair, 1.25 * 256 = 320 and its low 8 bits are 64, while -0.25 * 256 = -64 gives
  // 192, so it is lit. In the last pair 0.2499 * 256 is about 63.97, which truncates to 63 and
  // misses; rounding would have hit.
  const MeshTexCoord uv[6] = {{0.25f, 0.75f}, {1.25f, -0.25f}, {0.25f, 0.25f},
                              {-0.75f, 0.75f}, {0.2502f, 0.7502f}, {0.2499f, 0.75f}};
  for (int i = 0; i < 6; ++i) source->vertices[i].uv = uv[i];
  auto* distort = newNode<zarnMeshUVDistort>();
  distort->texture = texture;
  evaluatedOn(distort, source);
  const bool lit[6] = {true, true, false, true, true, false};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(distort->vertices[i].position.y, lit[i] ? 1.0f : 0.0f) << "vertex " << i;
  }
}

// Sources the formulas would divide by zero for keep their positions.
TEST(Deformers, DegenerateSourcesLeaveThePositionsAsTheyAre) {
  // One point has a bounding box with a zero diagonal, and the flat mesh has no extent along y.
  auto* point = lineMesh({{1, 2, 3}});
  auto* flat = lineMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  auto* box = newNode<zarnMeshGenCube>();
  box->evaluate();

  auto* magnet = newNode<zarnMeshMagnet>();
  // The magnet sits away from the point and has a non-zero power, so an unmoved point cannot be
  // explained by already being on target. The other deformers also get a non-zero strength, since
  // their defaults would change nothing anyway.
  magnet->findParameter("position")->setVector(5, 5, 5);
  magnet->findParameter("power")->setFloat(1);
  magnet->findParameter("distfac")->setFloat(1);
  auto* skew = newNode<zarnMeshSkew>();
  skew->findParameter("power1")->setFloat(1);
  auto* zeroVector = newNode<zarnMeshSkew>();
  zeroVector->findParameter("vector")->setVector(0, 0, 0);
  zeroVector->findParameter("power1")->setFloat(1);
  auto* bend = newNode<zarnMeshBend>();
  bend->findParameter("amount")->setFloat(90);
  auto* zeroAxis = newNode<zarnMeshBend>();
  zeroAxis->findParameter("axis")->setVector(0, 0, 0);
  zeroAxis->findParameter("amount")->setFloat(90);

  struct Case {
    MeshDeformer* deformer;
    Mesh* source;
    const char* what;
  };
  for (const Case& c : {Case{magnet, point, "magnet, zero diagonal"},
                        Case{skew, point, "skew, zero diagonal"},
                        Case{zeroVector, box, "skew, zero vector"},
                        Case{bend, flat, "bend, no extent along y"},
                        Case{zeroAxis, box, "bend, zero axis"}}) {
    evaluatedOn(c.deformer, c.source);
    EXPECT_EQ(positionsOf(*c.deformer), positionsOf(*c.source)) << c.what;
  }
}

// The first run copies the source whole; later runs take only positions.
TEST(Deformers, LaterRunsRewritePositionsOnly) {
  auto* source = newNode<MeshModifier>();
  fillMesh(*source, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, FaceQuads);
  source->vertices[2].uv = {0.5f, 0.5f};
  auto* noise = newNode<zarnMeshNoise>();
  evaluatedOn(noise, source);

  // Position, texture coordinate and winding all change in the source, so the checks can tell
  // which of them a later run picks up. The noise scale is left at 0 and adds no offset.
  source->setVertex(2, 7, 8, 9);
  source->vertices[2].uv = {0.25f, 0.25f};
  source->setQuad(0, 3, 2, 1, 0);
  noise->deform(*source);
  EXPECT_EQ(noise->vertices[2].position, (Vec3{7, 8, 9}));
  EXPECT_EQ(noise->vertices[2].uv.u, 0.5f);
  EXPECT_EQ(cornersOf(*noise, 0), (std::vector<int>{0, 1, 2, 3}));

  // A source that lost vertices is read only where it still has them.
  auto* smaller = lineMesh({{5, 5, 5}, {6, 6, 6}});
  noise->deform(*smaller);
  EXPECT_EQ(noise->vertices[1].position, (Vec3{6, 6, 6}));
  EXPECT_EQ(noise->vertices[2].position, (Vec3{7, 8, 9}));
}

// Under a reference to a registered mesh a deformer recomputes from the
// target on every update, with the parameter values of the previous one.
TEST(Deformers, UpdateDeformsFromTheResolvedOwnerThenUpdatesParameters) {
  auto* box = newNode<zarnMeshGenCube>();
  box->evaluate();
  auto* reference = newNode<zarnBase>();
  reference->linkMode = LinkReference;
  reference->target = box;
  // This noise has no input of its own. Its source is found through its owner, the reference,
  // whose target is the box.
  auto* noise = newNode<zarnMeshNoise>();
  auto* growing = newNode<zarnRTIVarVectorAdd>();
  growing->findParameter("add")->setVector(1, 0, 0);
  noise->replaceParameter(growing, "scale");
  reference->addInput(noise);

  // The deform runs before the parameters are updated, so this call still uses a scale of 0.
  // Afterwards the variable has grown by 1 * 2, and the next call deforms with that 2.
  EXPECT_EQ(noise->update(2, 0.1f), 0);
  EXPECT_EQ(positionsOf(*noise), positionsOf(*box)) << "scale still (0, 0, 0) from construction";
  EXPECT_EQ(growing->getVector()->x, 2.0f);

  noise->update(3, 0.1f);
  randomSeed(0.0f);
  // The x offset uses the third draw, so the first two must be taken to reach it even though they
  // are not compared.
  const float d1 = randomUnit(), d2 = randomUnit(), d3 = randomUnit();
  (void)d1;
  (void)d2;
  EXPECT_EQ(noise->vertices[0].position.x, box->vertices[0].position.x + d3 * 2);
  EXPECT_EQ(noise->vertices[0].position.y, box->vertices[0].position.y);
}

TEST(Deformers, UpdateUnderNoMeshDoesNotDeform) {
  auto* dangling = newNode<zarnBase>();
  // This reference has no target, and the plain node is not a mesh, so neither owner can supply a
  // source.
  dangling->linkMode = LinkReference;
  auto* plain = newNode<zarnBase>();
  auto* alone = newNode<zarnMeshMagnet>();
  for (zarnBase* owner : {dangling, plain}) {
    auto* magnet = newNode<zarnMeshMagnet>();
    owner->addInput(magnet);
    // The children below are still visited.
    auto* child = newNode<zarnBase>();
    // The variable grows only if the update reaches the child's parameters, so it serves as a
    // probe for the visit below the magnet.
    auto* clock = newNode<zarnRTIVarVectorAdd>();
    clock->findParameter("add")->setVector(1, 0, 0);
    child->addParameter(clock, "clock");
    magnet->addInput(child);
    // The result is 1 here, against 0 in the test where a source was found.
    EXPECT_EQ(magnet->update(2, 0.1f), 1);
    EXPECT_TRUE(magnet->isEmpty());
    EXPECT_EQ(clock->getVector()->x, 2.0f) << "child updated";
  }
  // With no owner at all, update() must still return and leave the mesh empty.
  alone->update(0, 0);
  EXPECT_TRUE(alone->isEmpty());
}

}  // namespace
