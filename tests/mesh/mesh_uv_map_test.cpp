// Texture-coordinate projections, the axis rules and the seam duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/node_arena.h"
#include "engine/variable.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_uv_map.h"
#include "mesh_fixtures.h"

namespace {

struct MapSettings {
  int type = UVMapPlanar;
  int axis = 2;
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};
  float widthWrap = 1, heightWrap = 1;
};

zarnMeshUVMap& mapped(zarnBase* input, const MapSettings& s) {
  auto* map = newNode<zarnMeshUVMap>();
  map->findParameter("type")->setInt(s.type);
  map->findParameter("axis")->setInt(s.axis);
  map->findParameter("center")->setVector(s.center.x, s.center.y, s.center.z);
  map->findParameter("size")->setVector(s.size.x, s.size.y, s.size.z);
  map->findParameter("widthwrap")->setFloat(s.widthWrap);
  map->findParameter("heightwrap")->setFloat(s.heightWrap);
  return evaluatedOn(map, input);
}

// Vertices that each stand in a face of their own, so no seam step can
// duplicate them.
MeshModifier* pointsMesh(std::initializer_list<Vec3> points) {
  auto* mesh = newNode<MeshModifier>();
  mesh->setVertexCount(static_cast<int>(points.size()));
  mesh->setFaceCount(static_cast<int>(points.size()), FaceTriangles);
  int i = 0;
  for (const Vec3& p : points) {
    mesh->setVertex(i, p.x, p.y, p.z);
    mesh->setTriangle(i, i, i, i);
    ++i;
  }
  return mesh;
}

void expectUV(const Mesh& mesh, int vertex, float u, float v, const char* what) {
  EXPECT_NEAR(mesh.vertices[vertex].uv.u, u, 1e-6f) << what << ", vertex " << vertex;
  EXPECT_NEAR(mesh.vertices[vertex].uv.v, v, 1e-6f) << what << ", vertex " << vertex;
}

TEST(UVMapPlanar, AxisBitsSelectTheProjection) {
  struct Case {
    int axis;
    float u, v;
  };
  // Point (1, 2, 3), unit size: x gives (z + .5, .5 - y), y gives
  // (x + .5, .5 - z), z gives (x + .5, -y - .5).
  const Case cases[] = {{1, 3.5f, -1.5f}, {3, 3.5f, -1.5f}, {-1, 3.5f, -1.5f},
                        {2, 1.5f, -2.5f}, {6, 1.5f, -2.5f}, {0, 1.5f, -2.5f},
                        {4, 1.5f, -2.5f}, {8, 1.5f, -2.5f}};
  for (const Case& c : cases) {
    MapSettings s;
    s.axis = c.axis;
    Mesh& mesh = mapped(pointsMesh({{1, 2, 3}}), s);
    expectUV(mesh, 0, c.u, c.v, "axis value");
  }
  // Which of the two got z: (1, 2, 3) on z is (1.5, -2.5), on y too; tell
  // them apart with a point where y and z differ in sign.
  MapSettings onZ;
  onZ.axis = 0;
  expectUV(mapped(pointsMesh({{0, -1, 1}}), onZ), 0, 0.5f, 0.5f, "z");
  MapSettings onY;
  onY.axis = 6;
  expectUV(mapped(pointsMesh({{0, -1, 1}}), onY), 0, 0.5f, -0.5f, "y");
}

TEST(UVMapPlanar, CentreAndSizeOnTheFloorAxis) {
  MapSettings s;
  s.size = {40, 0, 40};  // the y size is not used on this axis
  Mesh& mesh = mapped(pointsMesh({{20, 5, -20}, {0, 0, 0}}), s);
  expectUV(mesh, 0, 1.0f, 1.0f, "corner");
  expectUV(mesh, 1, 0.5f, 0.5f, "centre");
  s.center = {10, 0, 10};
  expectUV(mapped(pointsMesh({{20, 5, -20}}), s), 0, 0.75f, 1.25f, "moved centre");
}

TEST(UVMapCylindrical, AngleAroundTheAxisAndHeightAlongIt) {
  MapSettings s;
  s.type = UVMapCylindrical;
  MeshModifier* mesh = newNode<MeshModifier>();
  fillMesh(*mesh, {{0, 0.25f, 1}, {1, 0, 0}, {-1, 0, 0}}, {{0, 1, 2}}, FaceTriangles);
  Mesh& out = mapped(mesh, s);
  EXPECT_EQ(out.vertexCount, 3) << "corners half a turn apart are no seam";
  expectUV(out, 0, 0.5f, 0.25f, "front");
  expectUV(out, 1, 0.75f, 0.5f, "+x");
  expectUV(out, 2, 0.25f, 0.5f, "-x");

  s.widthWrap = 2;
  s.size = {1, 0.5f, 1};
  s.center = {0, 1, 0};
  Mesh& scaled = mapped(pointsMesh({{1, 0, 0}}), s);
  expectUV(scaled, 0, 1.5f, 2.5f, "widthwrap scales u, size scales height");
}

TEST(UVMapCylindrical, SeamFacesGetCopiesShiftedByOneTurn) {
  MapSettings s;
  s.type = UVMapCylindrical;
  Mesh& mesh = mapped(newNode<zarnMeshGenCylinder>(), s);
  // Slice 5 sits at u = 0.125 and slice 6 at u = 1 (its angle rounds to
  // just past three quarters of a turn): every face touching both, two
  // per band and one cap fan at each end, takes private copies of its
  // slice-5 corners at u = 1.125.
  EXPECT_EQ(mesh.vertexCount, 48 + 17);
  for (int f = 0; f < mesh.faceCount; ++f) {
    float lo = 10, hi = -10;
    for (int k = 0; k < 3; ++k) {
      const float u = mesh.vertices[mesh.faceCorners(f)[k]].uv.u;
      lo = std::min(lo, u);
      hi = std::max(hi, u);
    }
    EXPECT_LE(hi - lo, 0.75f) << "face " << f << " spans the texture backwards";
  }
  const Vec3 slice5 = mesh.vertices[5].position;
  for (int i = 48; i < mesh.vertexCount; ++i) {
    EXPECT_NEAR(mesh.vertices[i].uv.u, 1.125f, 1e-6f) << "copy " << i;
    EXPECT_EQ(mesh.vertices[i].position.x, slice5.x);
    EXPECT_EQ(mesh.vertices[i].position.z, slice5.z);
  }
  EXPECT_EQ(cornersOf(mesh, 8), (std::vector<int>{0, 48, 6})) << "cap fan (0, 5, 6)";
  EXPECT_NEAR(mesh.vertices[5].uv.u, 0.125f, 1e-6f) << "the original keeps its u";
}

TEST(UVMapSpherical, PolesEquatorAndScaling) {
  MapSettings s;
  s.type = UVMapSpherical;
  s.widthWrap = 3;
  s.heightWrap = 2;
  Mesh& mesh = mapped(pointsMesh({{0, 5, 0}, {0, -5, 0}, {0, 0, -5}, {5, 0, 0}, {5, 5, 0}, {0, 0, 0}}), s);
  expectUV(mesh, 0, 0, 1 * 2, "top pole: the angle, clamped to 1");
  expectUV(mesh, 1, 0, -1.5707964f * 2, "bottom pole: the angle itself");
  expectUV(mesh, 2, 0.5f * 3, 0.5f * 2, "equator at -z");
  expectUV(mesh, 3, 0.75f * 3, 0.5f * 2, "equator at +x");
  expectUV(mesh, 4, 0.75f * 3, 0.25f * 2, "45 degrees up");
  expectUV(mesh, 5, 0, 0, "centre");

  // Along x the roles rotate: (a, b, e) = (-z, x, -y).
  s.axis = 1;
  s.widthWrap = s.heightWrap = 1;
  Mesh& onX = mapped(pointsMesh({{5, 0, 0}, {0, 0, 5}}), s);
  expectUV(onX, 0, 0, 1, "pole on +x");
  expectUV(onX, 1, 0.25f, 0.5f, "+z");
}

TEST(UVMapSpherical, DefaultSphereSeam) {
  MapSettings s;
  s.type = UVMapSpherical;
  Mesh& mesh = mapped(newNode<zarnMeshGenSphere>(), s);
  EXPECT_GT(mesh.vertexCount, 58);
  for (int f = 0; f < mesh.faceCount; ++f) {
    const int32_t* c = mesh.faceCorners(f);
    const float u0 = mesh.vertices[c[0]].uv.u, u1 = mesh.vertices[c[1]].uv.u, u2 = mesh.vertices[c[2]].uv.u;
    const float hi = std::max({u0, u1, u2});
    for (float u : {u0, u1, u2}) EXPECT_LE(hi - u, 0.75f) << "face " << f;
  }
}

TEST(UVMapBox, SignedNormalPicksTheAxisAndEveryCornerIsPrivate) {
  MapSettings s;
  s.type = UVMapBox;
  s.center = {0.5f, 0.5f, 0};
  s.size = {0.5f, 0.5f, 1};
  Mesh& mesh = mapped(newNode<zarnMeshGenCube>(), s);
  EXPECT_EQ(mesh.vertexCount, 32);
  const float k = 0.5f * 0.70710677f;
  // Face 5 faces -x; the signed comparison picks y, so (P.x, P.z) is used:
  // its vertex 0 at (-1, -1, 1) maps to (-1, 1) / sqrt 2.
  const int32_t* minusX = mesh.faceCorners(5);
  EXPECT_EQ(minusX[0], 8 + 20);
  expectUV(mesh, minusX[0], 0.5f - k, 0.5f + k, "-x face uses the y projection");
  // Face 3 faces +x and uses (P.z, P.y): its vertex 1 at (1, -1, 1).
  expectUV(mesh, mesh.faceCorners(3)[0], 0.5f + k, 0.5f - k, "+x face");
  // Face 0 faces +z and uses (P.x, P.y): vertex 0 at (-1, -1, 1).
  expectUV(mesh, mesh.faceCorners(0)[0], 0.5f - k, 0.5f - k, "+z face");
}

TEST(UVMapFixedCorners, QuadsAndTriangles) {
  MapSettings s;
  s.type = UVMapFixedCorners;
  Mesh& plane = mapped(newNode<zarnMeshGenPlane>(), s);
  const float expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) expectUV(plane, i, expected[i][0], expected[i][1], "plane");

  MeshModifier* tri = newNode<MeshModifier>();
  fillMesh(*tri, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{2, 0, 1}}, FaceTriangles);
  Mesh& out = mapped(tri, s);
  expectUV(out, 2, 0, 0, "corner 0");
  expectUV(out, 0, 1, 0, "corner 1");
  expectUV(out, 1, 1, 1, "corner 2");
}

TEST(UVMap, UnknownTypeWritesNothing) {
  MapSettings planar;
  Mesh& first = mapped(pointsMesh({{3, 0, 0}}), planar);
  MapSettings unknown;
  unknown.type = 9;
  unknown.size = {2, 2, 2};
  Mesh& out = mapped(&first, unknown);
  expectUV(out, 0, 3.5f, 0.5f, "the copied coordinates stay");
}

// A UV map in a scene tree neither animates its parameters nor visits
// anything below it.
TEST(UVMap, UpdateDoesNothing) {
  auto* map = newNode<zarnMeshUVMap>();
  auto* wave = newNode<zarnRTIVarFloatSin>();
  wave->findParameter("origin")->setFloat(5);
  map->replaceParameter(wave, "widthwrap");
  EXPECT_EQ(map->update(1.5f, 0.1f), 0);
  EXPECT_EQ(wave->getFloat(), 0.0f);
}

}  // namespace
