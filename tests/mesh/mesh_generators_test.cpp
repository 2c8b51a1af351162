// The primitive shapes: vertex layout, face order, winding and the random
// face colours that advance the shared stream.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "mesh/mesh_generators.h"
#include "mesh_fixtures.h"

namespace {

// Half the square root of two, written as the nearest float. Positions below are compared with
// EXPECT_EQ and no tolerance, so this literal must be the very float that the generator produces.
constexpr float kHalfSqrt2 = 0.70710677f;

TEST(PlaneGenerator, DefaultIsASquareInYZeroFacingUp) {
  auto& plane = evaluated(newNode<zarnMeshGenPlane>());
  const std::vector<Vec3> expected = {{-kHalfSqrt2, 0, kHalfSqrt2},
                                      {kHalfSqrt2, 0, kHalfSqrt2},
                                      {kHalfSqrt2, 0, -kHalfSqrt2},
                                      {-kHalfSqrt2, 0, -kHalfSqrt2}};
  EXPECT_EQ(positionsOf(plane), expected);
  EXPECT_EQ(cornersOf(plane, 0), (std::vector<int>{0, 1, 2, 3}));
  // Normals are filled in by this call, not read from the generator. Corner 0 to 1 runs along +x
  // and 1 to 2 along -z, and (1, 0, 0) x (0, 0, -1) = (0, 1, 0), so this corner order faces up.
  plane.computeNormals();
  EXPECT_EQ(plane.faceNormals[0], (Vec3{0, 1, 0}));
  const Color4& c = plane.faceColors[0];
  EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{1, 0, 1, 1}));
}

TEST(PlaneGenerator, LengthScalesXWidthScalesZAndTheHeightIsUnscaled) {
  auto* plane = newNode<zarnMeshGenPlane>();
  plane->findParameter("length")->setFloat(3);
  plane->findParameter("width")->setFloat(2);
  plane->evaluate();
  // Corner 1 is the one with both x and z positive, so each factor shows up without a sign change:
  // x = 0.7071 * 3 = 2.1213 and z = 0.7071 * 2 = 1.4142. Swapped parameters would exchange the two
  // values.
  EXPECT_EQ(plane->vertices[1].position, (Vec3{kHalfSqrt2 * 3, 0, kHalfSqrt2 * 2}));

  // Normal (0, 0, 1): d = (0.7071, 0.7071, 0), so all corners sit on one
  // line at y = d.y, whatever the size.
  auto* edgeOn = newNode<zarnMeshGenPlane>();
  edgeOn->findParameter("normal")->setVector(0, 0, 1);
  edgeOn->findParameter("length")->setFloat(10);
  edgeOn->findParameter("width")->setFloat(10);
  edgeOn->evaluate();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(edgeOn->vertices[i].position.y, kHalfSqrt2);
    EXPECT_EQ(edgeOn->vertices[i].position.z, 0.0f);
  }
  // Corners on one line have a zero cross product, and scaling that to unit length would divide by
  // zero. The expected result is the zero vector.
  edgeOn->computeNormals();
  EXPECT_EQ(edgeOn->faceNormals[0], (Vec3{0, 0, 0})) << "zero area, no NaN";
}

TEST(BoxGenerator, SpansWidthInXLengthInYHeightInZ) {
  auto& box = evaluated(newNode<zarnMeshGenCube>());
  // Vertices 0 and 6 are opposite corners of the solid, so these two checks fix the default span
  // as -1 to 1 on all three axes.
  EXPECT_EQ(box.vertices[0].position, (Vec3{-1, -1, 1}));
  EXPECT_EQ(box.vertices[6].position, (Vec3{1, 1, -1}));
  const std::vector<std::vector<int>> faces = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 4, 5, 1},
                                               {1, 5, 6, 2}, {6, 7, 3, 2}, {0, 3, 7, 4}};
  const std::vector<std::vector<float>> colours = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1},
                                                   {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
  // The six faces share eight vertices, and each vertex is named by three faces. Corner lists are
  // compared from their first entry, so a face that starts at another corner fails even if its
  // winding is right.
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(cornersOf(box, f), faces[f]);
    const Color4& c = box.faceColors[f];
    EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), colours[f]);
  }

  auto* sized = newNode<zarnMeshGenCube>();
  sized->findParameter("width")->setFloat(1);
  sized->findParameter("height")->setFloat(2);
  sized->findParameter("length")->setFloat(3);
  sized->evaluate();
  Vec3 size;
  // The parameters act as half sizes: width 1 spans 2 in x, length 3 spans 6 in y and height 2
  // spans 4 in z. Three different values make a mix-up of axes visible.
  EXPECT_EQ(*sized->extent(&size), (Vec3{2, 6, 4}));
}

// Every face normal points away from a point inside the solid.
TEST(Generators, AllFacesWindCounterClockwiseFromOutside) {
  struct Solid {
    Mesh* mesh;
    Vec3 inside;
  };
  // The cylinder stands on y = 0 with a default height of 2, so its inside point is half way up at
  // y = 1. The plane encloses nothing; a point below it turns the check into one that it faces up.
  const Solid solids[] = {
      {&evaluated(newNode<zarnMeshGenCube>()), {0, 0, 0}},
      {&evaluated(newNode<zarnMeshGenCylinder>()), {0, 1, 0}},
      {&evaluated(newNode<zarnMeshGenSphere>()), {0, 0, 0}},
      {&evaluated(newNode<zarnMeshGenPlane>()), {0, -1, 0}},
  };
  for (const Solid& s : solids) {
    Mesh& mesh = *s.mesh;
    mesh.computeNormals();
    // For a convex solid, the vector from an inside point to a face's centre makes a positive dot
    // product with the outward normal. Box face 0 has centre (0, 0, 1) and normal (0, 0, 1), which
    // gives 1. The strict comparison also rejects zero-area faces, whose normal is zero.
    for (int f = 0; f < mesh.faceCount; ++f) {
      const int32_t* c = mesh.faceCorners(f);
      Vec3 centre{0, 0, 0};
      for (int k = 0; k < mesh.cornersPerFace(); ++k) add(centre, centre, mesh.vertices[c[k]].position);
      scale(centre, centre, 1.0f / mesh.cornersPerFace());
      sub(centre, centre, s.inside);
      EXPECT_GT(dot(mesh.faceNormals[f], centre), 0.0f) << "face " << f << " of " << mesh.faceCount;
    }
  }
}

TEST(CylinderGenerator, DefaultLayout) {
  // Five segments need six rings of eight vertices, hence 48. Each cap is a fan of 8 - 2 = 6
  // triangles and each of the 5 * 8 band cells is two, so 12 + 80 = 92 faces. Vertex s of ring r
  // has index 8 * r + s.
  auto& cylinder = evaluated(newNode<zarnMeshGenCylinder>());
  EXPECT_EQ(cylinder.faceKind, FaceTriangles);
  EXPECT_EQ(cylinder.vertexCount, 48);
  EXPECT_EQ(cylinder.faceCount, 92);
  EXPECT_EQ(cylinder.vertices[8].position, (Vec3{1, 0.4f, 0}));
  EXPECT_EQ(cylinder.vertices[40].position, (Vec3{1, 2, 0})) << "the top ring is at the height itself";
  const float theta = 3 * kMeshTwoPi / 8;
  // Vertex 19 = 2 * 8 + 3 is slice 3 of ring 2, at height 2 * 0.4. The expected value goes through
  // pmath too, because the comparison is exact.
  EXPECT_EQ(cylinder.vertices[19].position, (Vec3{pmath::cos(theta), 0.8f, pmath::sin(theta)}));

  // Caps first, bottom and top alternating, then the bands ring by ring.
  const std::vector<std::vector<int>> faces = {
      {0, 1, 2}, {40, 42, 41}, {0, 2, 3}, {40, 43, 42}, {0, 6, 7}, {40, 47, 46},
      {0, 8, 9}, {9, 1, 0},    {7, 15, 8}, {8, 0, 7},   {39, 47, 40}, {40, 32, 39}};
  // Faces 0 to 11 are the caps; the band cell of ring r and slice s starts at 12 + 2 * (8 * r +
  // s). So 26 and 27 are slice 7 of the first band and 90 and 91 slice 7 of the last, the cells
  // that must wrap round to slice 0.
  const int index[] = {0, 1, 2, 3, 10, 11, 12, 13, 26, 27, 90, 91};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(cornersOf(cylinder, index[i]), faces[i]) << index[i];
}

TEST(CylinderGenerator, CountsFollowSlicesAndSegments) {
  struct Case {
    int slices, segments, vertices, faces;
  };
  // With n slices and m segments, both large enough, there are n * (m + 1) vertices and 2 * (n -
  // 2) + 2 * n * m faces: 3 slices and 2 segments give 9 and 2 + 12 = 14. One slice would make the
  // cap term negative, so that case has to end as an empty mesh.
  const Case cases[] = {
      {8, 5, 48, 92},
      {2, 5, 12, 20},  // no cap faces at all
      {8, 1, 16, 28},  // just the bottom and top rings
      {3, 2, 9, 14},
      {1, 5, 0, 0},    // too few slices for a solid
      {8, 0, 0, 0},    // no band between the caps
  };
  for (const Case& c : cases) {
    auto* cylinder = newNode<zarnMeshGenCylinder>();
    cylinder->findParameter("slices")->setInt(c.slices);
    cylinder->findParameter("segments")->setInt(c.segments);
    cylinder->evaluate();
    EXPECT_EQ(cylinder->vertexCount, c.vertices) << c.slices << "x" << c.segments;
    EXPECT_EQ(cylinder->faceCount, c.faces) << c.slices << "x" << c.segments;
    // Right counts can still hide a bad wrap at the last slice, so every corner is checked against
    // the vertices in use.
    for (int32_t corner : cylinder->faceIndices) {
      ASSERT_GE(corner, 0);
      ASSERT_LT(corner, cylinder->vertexCount);
    }
  }
}

TEST(SphereGenerator, DefaultLayout) {
  // Two poles and 8 slices of 7 inner vertices make 58. Each slice adds 6 bands of two triangles
  // plus one triangle at each pole, so 8 * 14 = 112 faces.
  auto* sphere = newNode<zarnMeshGenSphere>();
  sphere->findParameter("radius")->setFloat(2);
  sphere->evaluate();
  EXPECT_EQ(sphere->vertexCount, 58);
  EXPECT_EQ(sphere->faceCount, 112);
  EXPECT_EQ(sphere->vertices[0].position, (Vec3{0, 2, 0}));
  EXPECT_EQ(sphere->vertices[1].position, (Vec3{0, -2, 0}));
  // Angles are measured from the +y pole in steps of pi / 8. Vertices 2 to 8 are slice 0 from top
  // to bottom, and the ring at index k of slice s is vertex 2 + 7 * s + k.
  const float first = kMeshPi / 8, last = 7 * kMeshPi / 8;
  EXPECT_EQ(sphere->vertices[2].position, (Vec3{2 * pmath::sin(first), 2 * pmath::cos(first), 0}));
  EXPECT_EQ(sphere->vertices[8].position, (Vec3{2 * pmath::sin(last), 2 * pmath::cos(last), 0}));
  // Slice 2 is turned a quarter round: its meridian lies along +z.
  EXPECT_TRUE(vecNear(sphere->vertices[2 + 2 * 7].position,
                      Vec3{0, 2 * pmath::cos(first), 2 * pmath::sin(first)}, 1e-6f));

  // Slice 0 against slice 1 (c = 2.., e = 9..): bands, then the two fans.
  const std::vector<std::vector<int>> faces = {{3, 2, 9}, {9, 10, 3}, {4, 3, 10}, {2, 0, 9},
                                               {8, 15, 1}, {10, 9, 16}};
  // A slice owns 14 consecutive faces: 0 to 11 are its bands, 12 its top fan triangle and 13 its
  // bottom one, so 14 opens slice 1.
  const int index[] = {0, 1, 2, 12, 13, 14};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cornersOf(*sphere, index[i]), faces[i]) << index[i];
  // The last slice closes the ring onto slice 0.
  EXPECT_EQ(cornersOf(*sphere, 111), (std::vector<int>{57, 8, 1}));
}

TEST(SphereGenerator, CountsFollowSegmentsAndSlices) {
  struct Case {
    int segments, slices, vertices, faces;
  };
  // For m segments and n slices, both at least 1, the counts are 2 + n * (m - 1) vertices and 2 *
  // n * (m - 1) faces. Two segments and 6 slices give 8 and 12. A zero in either one leaves no
  // poles either.
  const Case cases[] = {
      {8, 8, 58, 112},
      {2, 6, 8, 12},  // one ring, only the pole fans
      {1, 6, 2, 0},   // the poles alone
      {0, 8, 0, 0},
      {8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto* sphere = newNode<zarnMeshGenSphere>();
    sphere->findParameter("segments")->setInt(c.segments);
    sphere->findParameter("slices")->setInt(c.slices);
    sphere->evaluate();
    EXPECT_EQ(sphere->vertexCount, c.vertices) << c.segments << "x" << c.slices;
    EXPECT_EQ(sphere->faceCount, c.faces) << c.segments << "x" << c.slices;
  }
}

// Three draws per face, the colour taking them in reverse, so the stream
// afterwards stands exactly 3 * faces draws further.
TEST(Generators, FaceColoursComeFromTheSharedStream) {
  for (bool sphere : {false, true}) {
    // The seed is set right before the mesh is evaluated, since evaluation is what draws the
    // colours.
    randomSeed(7.0f);
    Mesh& mesh = sphere ? static_cast<Mesh&>(evaluated(newNode<zarnMeshGenSphere>()))
                        : static_cast<Mesh&>(evaluated(newNode<zarnMeshGenCylinder>()));
    // This draw has to be taken before the stream is seeded again below, as it records where
    // generation left it.
    const int after = randomNext();

    randomSeed(7.0f);
    for (int f = 0; f < mesh.faceCount; ++f) {
      // Separate declarators are initialised from left to right, so d1 is surely the first draw.
      // As arguments of a function call, the three draws would have no fixed order.
      const float d1 = randomUnit(), d2 = randomUnit(), d3 = randomUnit();
      const Color4& c = mesh.faceColors[f];
      ASSERT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{d3, d2, d1, 1}))
          << "face " << f;
    }
    EXPECT_EQ(randomNext(), after);
  }
}

}  // namespace
