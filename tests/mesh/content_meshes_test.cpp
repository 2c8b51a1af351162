// The meshes the show is built from, assembled here the way the effects
// assemble them, checked against closed-form geometry computed in double
// precision and pinned by a checksum of their OBJ text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "engine/node_arena.h"
#include "engine/random_stream.h"
#include "engine/registry.h"
#include "engine/variable.h"
#include "mesh/mesh_deformers.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_obj.h"
#include "mesh/mesh_topology.h"
#include "mesh/mesh_uv_map.h"
#include "mesh_fixtures.h"
#include "support/fnv1a.h"
#include "texture/texture.h"
#include "texture/texture_library.h"

namespace {

// Hashes the whole OBJ text, so one changed digit or a different vertex or face order alters the
// result. The tests compare it last, after the checks that can say which vertex or face is off.
uint64_t objChecksum(const Mesh& mesh) { return ormel_test::fnv1a(meshObjText(mesh), ormel_test::kFnvShortBasis); }

// Returns the node with its concrete type, so calls nest from the source outwards: the innermost
// node makes the mesh and the outermost is the one to evaluate.
template <class T>
T* linked(T* node, zarnBase* input) {
  node->addInput(input);
  return node;
}

// The travelling cubes' "cube": box, unshared, whole texture per face.
Mesh& cubeMesh() {
  auto* box = newNode<zarnMeshGenCube>();
  auto* map = linked(newNode<zarnMeshUVMap>(), linked(newNode<zarnMeshUnique>(), box));
  setVector(*map, "center", 0, 0, 0);
  setVector(*map, "size", 1, 1, 1);
  map->findParameter("type")->setInt(UVMapFixedCorners);
  return evaluated(map);
}

// The lake's plane chains: 15000 square, subdivided, mapped from above.
Mesh& planeChain(float side, int iterations, float mapSize) {
  auto* plane = newNode<zarnMeshGenPlane>();
  plane->findParameter("width")->setFloat(side);
  plane->findParameter("length")->setFloat(side);
  auto* grid = linked(newNode<zarnMeshSubdivide>(), plane);
  grid->findParameter("iterations")->setInt(iterations);
  auto* map = linked(newNode<zarnMeshUVMap>(), grid);
  setVector(*map, "center", 0, 0, 0);
  // The zero in y fits a projection along that axis: u depends on x alone and v on z alone.
  setVector(*map, "size", mapSize, 0, mapSize);
  return evaluated(map);
}

// A ball of radius 40 with spherical mapping. Axis 2 is y here: the test below gets u from x and
// z, and v from the height.
Mesh& skySphere() {
  auto* ball = newNode<zarnMeshGenSphere>();
  ball->findParameter("radius")->setFloat(40);
  auto* map = linked(newNode<zarnMeshUVMap>(), ball);
  map->findParameter("type")->setInt(UVMapSpherical);
  map->findParameter("axis")->setInt(2);
  setVector(*map, "size", 40, 40, 40);
  setVector(*map, "center", 0, 0, 0);
  return evaluated(map);
}

// The 0.8 given for each side acts as a half extent: the finished box runs from -0.8 to 0.8. Three
// subdivisions cut each edge into 8 cells of 0.2, as 8 * 0.2 = 1.6.
Mesh& fineCube() {
  auto* box = newNode<zarnMeshGenCube>();
  for (const char* name : {"width", "height", "length"}) box->findParameter(name)->setFloat(0.8f);
  auto* fine = linked(newNode<zarnMeshSubdivide>(), box);
  fine->findParameter("iterations")->setInt(3);
  return evaluated(fine);
}

// A cylinder roughened by noise and then mapped. The map comes after the noise, so u and v follow
// the displaced positions, and the seam copies it appends are made from vertices that have already
// moved.
Mesh& pillar() {
  auto* core = newNode<zarnMeshGenCylinder>();
  core->findParameter("radius")->setFloat(2);
  core->findParameter("height")->setFloat(16);
  core->findParameter("slices")->setInt(8);
  auto* noise = linked(newNode<zarnMeshNoise>(), core);
  setVector(*noise, "scale", 1.1f, 1.0f, 1.1f);
  noise->findParameter("seed")->setFloat(4);
  auto* map = linked(newNode<zarnMeshUVMap>(), noise);
  map->findParameter("type")->setInt(UVMapCylindrical);
  map->findParameter("axis")->setInt(2);
  setVector(*map, "size", 2, 16, 2);
  setVector(*map, "center", 1, 8, 1);
  map->findParameter("widthwrap")->setFloat(2);
  return evaluated(map);
}

TEST(ContentMeshes, Cube) {
  Mesh& mesh = cubeMesh();
  // Six four-cornered faces have only 24 corners between them, so at least 8 of these 32 vertices
  // belong to no face.
  EXPECT_EQ(mesh.vertexCount, 32);
  EXPECT_EQ(mesh.faceCount, 6);
  EXPECT_EQ(objChecksum(mesh), 15126510504864826698ull);
}

// Lake, terrain and floor: a (2^n + 1)^2 grid of the plane's square, the
// faces being the grid cells, facing up, mapped planar from above.
TEST(ContentMeshes, PlaneGrids) {
  struct Case {
    const char* name;
    float side;
    int iterations;
    float mapSize;
    uint64_t checksum;
  };
  const Case cases[] = {{"lake", 15000, 3, 2500, 3935905137709963346ull},
                        {"golv before its relief", 15000, 6, 22500, 17850792757615933627ull},
                        {"st_golv before its relief", 80, 4, 40, 7483806628824554833ull}};
  for (const Case& c : cases) {
    Mesh& mesh = planeChain(c.side, c.iterations, c.mapSize);
    const int cells = 1 << c.iterations;
    ASSERT_EQ(mesh.vertexCount, (cells + 1) * (cells + 1)) << c.name;
    ASSERT_EQ(mesh.faceCount, cells * cells) << c.name;
    // The plane's corners lie side / sqrt(2) from the centre along x and z, so the square is wider
    // than its parameter. For the lake, half is about 10606.6 and the 8 cells are about 2651.65
    // wide.
    const double half = 0.70710678118654752 * c.side;
    const double step = 2 * half / cells;
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < mesh.vertexCount; ++i) {
      const MeshVertex& v = mesh.vertices[i];
      const double gx = (v.position.x + half) / step, gz = (v.position.z + half) / step;
      const long ix = std::lround(gx), iz = std::lround(gz);
      ASSERT_NEAR(gx, ix, 1e-4) << c.name << " vertex " << i;
      ASSERT_NEAR(gz, iz, 1e-4) << c.name << " vertex " << i;
      ASSERT_EQ(v.position.y, 0.0f);
      // Rounded grid indices make positions comparable despite float error. Two vertices on the
      // same grid point would collapse into one entry and leave the set smaller than the vertex
      // count.
      seen.insert({static_cast<int>(ix), static_cast<int>(iz)});
      EXPECT_NEAR(v.uv.u, v.position.x / c.mapSize + 0.5, 1e-5) << c.name;
      EXPECT_NEAR(v.uv.v, 0.5 - v.position.z / c.mapSize, 1e-5) << c.name;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(mesh.vertexCount)) << c.name << ": every grid point once";
    mesh.computeNormals();
    for (int f = 0; f < mesh.faceCount; ++f) {
      ASSERT_EQ(mesh.faceNormals[f], (Vec3{0, 1, 0})) << c.name << " face " << f;
      const int32_t* k = mesh.faceCorners(f);
      const Vec3& a = mesh.vertices[k[0]].position;
      // Opposite corners differ by one step in both x and z. Were corner 2 a neighbour of corner
      // 0, one of the two differences would be 0.
      const Vec3& b = mesh.vertices[k[2]].position;
      ASSERT_NEAR(std::fabs(a.x - b.x), step, step * 1e-4) << "corner 2 is diagonal to corner 0";
      ASSERT_NEAR(std::fabs(a.z - b.z), step, step * 1e-4);
    }
    EXPECT_EQ(objChecksum(mesh), c.checksum) << c.name;
  }
}

// The terrain: the mapped grid lifted straight up (its normals all point
// up) by 4000 times the mean brightness of the library's "uvdistcloud"
// at each vertex's texel, 256 texels per unit of u and v.
TEST(ContentMeshes, TerrainReliefFromTheCloudTexture) {
  // The library has to be prepared before the registry is asked for the cloud by name.
  prepareTextureLibrary();
  auto* cloud = asTexture(gRegistry.find("uvdistcloud"));
  ASSERT_NE(cloud, nullptr);
  Mesh& grid = planeChain(15000, 6, 22500);
  // The relief writes to its own vertices and leaves the grid flat, so the grid can still serve as
  // the reference for positions and texture coordinates below.
  auto* relief = linked(newNode<zarnMeshUVDistort>(), &grid);
  relief->findParameter("power")->setFloat(4000);
  relief->texture = cloud;
  relief->evaluate();
  ASSERT_EQ(relief->vertexCount, 4225);
  EXPECT_EQ(relief->faceIndices, grid.faceIndices);
  double highest = 0;
  for (int i = 0; i < relief->vertexCount; ++i) {
    const MeshVertex& flat = grid.vertices[i];
    // The mask wraps the texel index into 0..255. On this grid u runs from about 0.029 to 0.971,
    // which gives texels 7 to 248.
    const int x = static_cast<int>(std::trunc(flat.uv.u * 256.0)) & 255;
    const int y = static_cast<int>(std::trunc(flat.uv.v * 256.0)) & 255;
    const Color4& c = cloud->pixels[x + y * cloud->width];
    const double lift = (static_cast<double>(c.r) + c.g + c.b) / 3 * 4000;
    const Vec3& p = relief->vertices[i].position;
    ASSERT_EQ(p.x, flat.position.x);
    ASSERT_EQ(p.z, flat.position.z);
    ASSERT_NEAR(p.y, lift, 1e-3) << "vertex " << i;
    highest = std::max(highest, lift);
  }
  // With a black texture every lift would be 0 and the loop above would pass on a flat mesh. Over
  // 100 needs a mean brightness above 0.025 somewhere.
  EXPECT_GT(highest, 100) << "the cloud actually raises the ground";
}

// Every vertex on the surface of the 0.8 box at the 0.2 grid, every face
// one grid cell facing out of its side.
TEST(ContentMeshes, FineCube) {
  Mesh& mesh = fineCube();
  // Six sides of 8 * 8 cells make 384 faces, and a closed surface of quads has two more vertices
  // than faces, hence 386.
  ASSERT_EQ(mesh.vertexCount, 386);
  ASSERT_EQ(mesh.faceCount, 384);
  std::set<std::tuple<long, long, long>> seen;
  for (const Vec3& p : positionsOf(mesh)) {
    const double g[3] = {p.x / 0.2, p.y / 0.2, p.z / 0.2};
    long cell[3];
    int onSurface = 0;
    for (int a = 0; a < 3; ++a) {
      cell[a] = std::lround(g[a]);
      ASSERT_NEAR(g[a], cell[a], 1e-5);
      // Counts the coordinates that lie on a side, at 4 * 0.2 = 0.8 from the centre: one inside a
      // side, two on an edge, three at a corner.
      onSurface += std::labs(cell[a]) == 4;
    }
    EXPECT_GE(onSurface, 1);
    seen.insert({cell[0], cell[1], cell[2]});
  }
  // All surface points of the 9 * 9 * 9 lattice are present: 729 less the 343 inside leaves 386.
  EXPECT_EQ(seen.size(), 386u);
  mesh.computeNormals();
  for (int f = 0; f < mesh.faceCount; ++f) {
    const Vec3& n = mesh.faceNormals[f];
    const Vec3& p = mesh.vertices[mesh.faceCorners(f)[0]].position;
    // For a unit normal this sum is 1 only along an axis; a normal tilted halfway between two axes
    // would give about 1.414.
    EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0, 1e-6);
    // The sign matters: a face wound the other way would give -0.8.
    EXPECT_NEAR(dot(n, p), 0.8, 1e-5) << "face " << f << " lies in its side, facing out";
  }
  EXPECT_EQ(objChecksum(mesh), 6588411409891902380ull);
}

TEST(ContentMeshes, SkySphere) {
  Mesh& mesh = skySphere();
  EXPECT_EQ(mesh.faceCount, 112);
  // The 58 points of the closed ball fit its 112 triangles, 2 * 58 - 4. The 24 copies follow them
  // in the vertex array.
  EXPECT_EQ(mesh.vertexCount, 58 + 24) << "seam copies";
  for (int i = 0; i < mesh.vertexCount; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    const double x = v.position.x, y = v.position.y, z = v.position.z;
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 40, 1e-4) << i;
    const bool copy = i >= 58;  // made by the seam step, one turn up
    double u, lat;
    // At a pole the direction round the axis is undefined, so u is 0. The latitude does not
    // continue the formula below either: that tends to 0 towards the top, while the top pole holds
    // 1.
    if (x == 0 && z == 0) {
      u = 0;
      lat = y > 0 ? 1.0 : -1.5707964;  // the latitude angle itself, clamped at 1
    } else {
      // The half turn puts the seam on the +z side: a point towards -z gets u = 0.5 and one
      // towards +x gets 0.75. The equator has v = 0.5.
      u = std::atan2(x, -z) / (2 * M_PI) + 0.5;
      lat = 0.5 - std::atan2(y, std::hypot(x, z)) / M_PI;
    }
    EXPECT_NEAR(v.uv.u, u + (copy ? 1 : 0), 1e-5) << i;
    EXPECT_NEAR(v.uv.v, lat, 1e-5) << i;
  }
  EXPECT_EQ(objChecksum(mesh), 9231212372575749737ull);
}

// The cylinder rings plus the noise drawn from seed 4, mapped round the
// axis through (1, 8, 1).
TEST(ContentMeshes, Pillar) {
  Mesh& mesh = pillar();
  EXPECT_EQ(mesh.faceCount, 92);
  EXPECT_EQ(mesh.vertexCount, 48 + 33) << "seam copies";
  // Replays the draws the noise made, so the seed must be set after pillar() has been evaluated,
  // with no other draw before the loop.
  randomSeed(4.0f);
  // Only the cylinder's own 48 vertices took draws; the seam copies came later, from the mapping.
  for (int i = 0; i < 48; ++i) {
    // Three draws per vertex, in this order: the first moves z, the second y, the third x.
    // Separate declarators keep that order, which function arguments would not guarantee.
    const double d1 = randomUnit(), d2 = randomUnit(), d3 = randomUnit();
    // The vertices run ring by ring, 6 rings of 8, spaced 16 / 5 = 3.2 apart in height. Vertex 19
    // is slice 3 of ring 2, at height 6.4 before the noise.
    const int ring = i / 8, slice = i % 8;
    const double theta = slice * 2 * M_PI / 8;
    const Vec3& p = mesh.vertices[i].position;
    EXPECT_NEAR(p.x, 2 * std::cos(theta) + 1.1 * d3, 1e-5) << i;
    EXPECT_NEAR(p.y, ring * 16.0 / 5 + 1.0 * d2, 1e-5) << i;
    EXPECT_NEAR(p.z, 2 * std::sin(theta) + 1.1 * d1, 1e-5) << i;
  }
  for (int i = 0; i < mesh.vertexCount; ++i) {
    const Vec3& p = mesh.vertices[i].position;
    const double dx = p.x - 1.0, dy = p.y - 8.0, dz = p.z - 1.0;
    // One turn covers u from 0 to 2 because widthwrap is 2: straight towards +z from the axis
    // gives 1, towards +x gives 1.5.
    double u = (-std::atan2(-dx, dz) + M_PI) / (2 * M_PI) * 2;
    if (i >= 48) u += 2;  // a seam copy, one turn of widthwrap up
    EXPECT_NEAR(mesh.vertices[i].uv.u, u, 1e-5) << i;
    EXPECT_NEAR(mesh.vertices[i].uv.v, 0.5 - dy / 16, 1e-5) << i;
  }
  EXPECT_EQ(objChecksum(mesh), 12442073503278883059ull);
}

}  // namespace
