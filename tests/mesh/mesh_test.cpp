// The mesh record itself: storage growth, writers, copying, the edge list
// and its index, bounds and normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/node_arena.h"
#include "mesh/mesh.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_topology.h"
#include "mesh/mesh_uv_map.h"
#include "mesh_fixtures.h"

namespace {

TEST(MeshStorage, CapacityIsThreeTimesTheCountAndGrowsByTheCount) {
  MeshModifier mesh;
  // A count of 4 reserves 12 records, so vertices can be appended for a while before storage has
  // to move.
  mesh.setVertexCount(4);
  EXPECT_EQ(mesh.vertexCapacity, 12);
  mesh.setVertex(2, 1, 2, 3);
  mesh.vertices[2].normal = {0, 0, 1};
  mesh.vertices[2].uv = {0.25f, 0.75f};
  mesh.vertices[2].useCount = 5;

  // These eight copies take indices 4 to 11 and fill the storage exactly. The ninth finds count
  // and capacity both at 12 and adds the count once more, giving 24.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mesh.duplicateVertex(2), 4 + i);
  EXPECT_EQ(mesh.vertexCapacity, 12);
  EXPECT_EQ(mesh.duplicateVertex(2), 12);
  EXPECT_EQ(mesh.vertexCapacity, 24);
  EXPECT_EQ(mesh.vertexCount, 13);

  // The whole record travels, and the copies survive the reallocation.
  for (int i = 4; i < 13; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    EXPECT_EQ(v.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(v.normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(v.uv.u, 0.25f);
    EXPECT_EQ(v.uv.v, 0.75f);
    EXPECT_EQ(v.useCount, 5);
  }
  // Index 13 lies inside the capacity of 24 but equals the vertex count, so it names a spare
  // record. The call returns -1 and appends nothing.
  EXPECT_EQ(mesh.duplicateVertex(13), -1) << "only vertices in use can be duplicated";
  EXPECT_EQ(mesh.vertexCount, 13);
}

TEST(MeshStorage, WritersIgnoreIndicesOutOfRange) {
  MeshModifier quads;
  fillMesh(quads, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, FaceQuads);
  const std::vector<Vec3> positions = positionsOf(quads);
  // Both snapshots are copies by value, so later writes to the mesh cannot change what it is
  // compared with.
  const std::vector<int32_t> corners = quads.faceIndices;

  // The three indices cover different limits: below zero, the first spare record at 4, and 12, the
  // first one past the storage itself.
  for (int index : {-1, 4, 12}) quads.setVertex(index, 9, 9, 9);
  for (int index : {-1, 1}) {
    quads.setQuad(index, 3, 3, 3, 3);
    quads.setFaceColor(index, 0, 0, 0, 0);
  }
  quads.setTriangle(0, 3, 3, 3);  // a quad mesh has no triangles to write
  EXPECT_EQ(positionsOf(quads), positions);
  EXPECT_EQ(quads.vertices[4].position, (Vec3{0, 0, 0})) << "spare capacity untouched";
  EXPECT_EQ(quads.faceIndices, corners);
  EXPECT_EQ(quads.faceColors[0].a, 1.0f);

  MeshModifier triangles;
  triangles.setVertexCount(3);
  triangles.setFaceCount(1, FaceTriangles);
  // The reverse mismatch matters more: a triangle has three corner slots, and writing four would
  // run past the end of this one-face list.
  triangles.setQuad(0, 1, 1, 1, 1);
  triangles.setTriangle(1, 2, 2, 2);
  // A new face list starts with all corners at 0, so zeros here mean neither writer touched it.
  EXPECT_EQ(triangles.faceIndices, (std::vector<int32_t>{0, 0, 0}));
}

TEST(MeshStorage, FaceCountAllocatesCornersByKindAndWhiteColours) {
  MeshModifier mesh;
  mesh.setFaceCount(3, FaceQuads);
  EXPECT_EQ(mesh.faceIndices.size(), 12u);
  mesh.setFaceCount(3, FaceTriangles);
  EXPECT_EQ(mesh.faceIndices.size(), 9u);
  ASSERT_EQ(mesh.faceColors.size(), 3u);
  for (const Color4& c : mesh.faceColors) {
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f);
  }
  // A kind without a corner count gets no corners to read out of bounds.
  mesh.setFaceCount(3, 7);
  EXPECT_EQ(mesh.faceIndices.size(), 0u);
  EXPECT_EQ(mesh.cornersPerFace(), 0);
  mesh.setVertexCount(2);
  // Kind 7 has zero corners per face, so no face contributes to a vertex and both normals come out
  // zero.
  mesh.computeNormals();
  EXPECT_EQ(mesh.vertices[0].normal, (Vec3{0, 0, 0}));
}

TEST(MeshCopy, CopiesRecordsFacesAndColoursButNotEdgesNormalsOrBounds) {
  auto& box = evaluated(newNode<zarnMeshGenCube>());
  // Computing normals first gives each box vertex a normal and a use count of 3, so the checks
  // below can tell copied records from default ones.
  box.computeNormals();
  box.vertices[3].uv = {0.5f, 0.25f};
  box.updateBounds();

  MeshModifier copy;
  // The target starts with its own faces, edges, normals and bounds, all unlike the box's. That
  // makes it visible which of them the copy replaces and which it leaves.
  fillMesh(copy, {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}}, {{0, 1, 2, 3}}, FaceQuads);
  copy.buildEdges();
  copy.computeNormals();
  copy.updateBounds();

  copy.copyFrom(box);
  EXPECT_EQ(copy.vertexCount, 8);
  // Storage is sized from the source's vertex count, 3 * 8 = 24, by the same rule as
  // setVertexCount.
  EXPECT_EQ(copy.vertexCapacity, 24);
  EXPECT_EQ(copy.faceCount, 6);
  EXPECT_EQ(copy.faceKind, FaceQuads);
  EXPECT_EQ(copy.faceIndices, box.faceIndices);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(copy.vertices[i].position, box.vertices[i].position);
    EXPECT_EQ(copy.vertices[i].normal, box.vertices[i].normal);
    EXPECT_EQ(copy.vertices[i].useCount, 3);
  }
  EXPECT_EQ(copy.vertices[3].uv.u, 0.5f);
  for (int f = 0; f < 6; ++f) EXPECT_EQ(copy.faceColors[f].b, box.faceColors[f].b);

  // Still the old quad's edges and bounds; normals are freshly allocated.
  EXPECT_EQ(copy.edgeCount, 4);
  // The edge index still answers for the old quad. After copyFrom, buildEdges has to run before
  // findEdge says anything about the new faces, and likewise updateBounds before bounds are read.
  EXPECT_EQ(copy.findEdge(1, 0), 0);
  EXPECT_EQ(copy.bounds[0], 6.0f);
  EXPECT_EQ(copy.bounds[1], 5.0f);
  // The normal list is resized to the new face count but holds zeros until computeNormals runs on
  // the copy.
  EXPECT_EQ(copy.faceNormals.size(), 6u);
  EXPECT_EQ(copy.faceNormals[0], (Vec3{0, 0, 0}));

  MeshModifier empty;
  copy.copyFrom(empty);
  EXPECT_TRUE(copy.isEmpty());
  EXPECT_EQ(copy.faceCount, 0);
}

TEST(MeshEdges, SingleQuadAndBoxInOrderOfFirstAppearance) {
  MeshModifier quad;
  fillMesh(quad, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, FaceQuads);
  quad.buildEdges();
  EXPECT_EQ(quad.edges, (std::vector<MeshEdge>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));

  auto& box = evaluated(newNode<zarnMeshGenCube>());
  box.buildEdges();
  EXPECT_EQ(box.edgeCount, 12);
  // An edge keeps the direction in which it was first met. Face 1 is {7, 6, 5, 4}, so it records
  // 5-4; when face 2 walks 4 to 5 it finds that entry and adds nothing. The 24 face sides thus
  // reduce to 12 edges.
  EXPECT_EQ(box.edges, (std::vector<MeshEdge>{{0, 1},
                                              {1, 2},
                                              {2, 3},
                                              {3, 0},
                                              {7, 6},
                                              {6, 5},
                                              {5, 4},
                                              {4, 7},
                                              {0, 4},
                                              {5, 1},
                                              {6, 2},
                                              {7, 3}}));
  struct Lookup {
    int a, b, expected;
  };
  // Both directions find the same entry: 4-5 gives 6, where 5-4 is stored. The misses are a pair
  // never joined by a side, a vertex with itself, and a vertex index one past the end.
  for (const Lookup& l : {Lookup{0, 1, 0}, Lookup{1, 0, 0}, Lookup{4, 5, 6}, Lookup{3, 7, 11},
                          Lookup{0, 6, -1}, Lookup{2, 2, -1}, Lookup{0, 8, -1}}) {
    EXPECT_EQ(box.findEdge(l.a, l.b), l.expected) << l.a << "-" << l.b;
  }
}

TEST(MeshEdges, FindEdgeBeforeAnyEdgesWereBuilt) {
  MeshModifier mesh;
  // A lookup in a mesh without an index must report a miss instead of reading an empty table.
  EXPECT_EQ(mesh.findEdge(0, 1), -1);
}

// The hashed index must give exactly what the plain linear search over
// all pairs gives: same pairs, same order and direction, same lookups.
TEST(MeshEdges, IndexAgreesWithLinearSearch) {
  std::vector<Mesh*> meshes;
  {
    auto* plane = newNode<zarnMeshGenPlane>();
    auto* grid = newNode<zarnMeshSubdivide>();
    grid->findParameter("iterations")->setInt(3);
    meshes.push_back(&evaluatedOn(grid, plane));
    auto* box = newNode<zarnMeshGenCube>();
    auto* fine = newNode<zarnMeshSubdivide>();
    fine->findParameter("iterations")->setInt(2);
    meshes.push_back(&evaluatedOn(fine, box));
    auto* sphere = newNode<zarnMeshGenSphere>();
    auto* map = newNode<zarnMeshUVMap>();
    map->findParameter("type")->setInt(UVMapSpherical);
    meshes.push_back(&evaluatedOn(map, sphere));
    meshes.push_back(&evaluated(newNode<zarnMeshGenCylinder>()));
  }
  // Quads over few vertices, chosen by a fixed generator, so pairs repeat
  // in both directions and crowd the table.
  auto* soup = newNode<MeshModifier>();
  // 300 quads give 1200 sides, but 40 vertices allow only 780 different pairs plus 40 of a vertex
  // with itself, so repeats are certain.
  soup->setVertexCount(40);
  soup->setFaceCount(300, FaceQuads);
  uint32_t state = 12345;
  for (int32_t& corner : soup->faceIndices) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform. The
    // corner is taken from the upper bits because the low bits of such a generator repeat after
    // short periods.
    state = state * 1103515245u + 12345u;
    corner = static_cast<int32_t>((state >> 16) % 40);
  }
  meshes.push_back(soup);

  for (Mesh* mesh : meshes) {
    mesh->buildEdges();
    const std::vector<MeshEdge> expected = quadraticEdges(*mesh);
    // An assertion, since the lookups below compare positions in the list and mean nothing if the
    // lists differ.
    ASSERT_EQ(mesh->edges, expected);
    EXPECT_EQ(mesh->edgeCount, static_cast<int>(expected.size()));
    // Each lookup is checked against a linear search, so the range is capped to keep the pair
    // count bounded. It runs from -1 up to and including the span, which for meshes of at most 120
    // vertices also tries the index one past the last vertex.
    const int span = std::min(mesh->vertexCount, 120);
    for (int a = -1; a <= span; ++a) {
      for (int b = -1; b <= span; ++b) {
        ASSERT_EQ(mesh->findEdge(a, b), quadraticFindEdge(expected, a, b)) << a << "-" << b;
      }
    }
  }

  // Rebuilding after the faces changed forgets the old edges.
  soup->setFaceCount(1, FaceQuads);
  soup->setQuad(0, 0, 1, 2, 3);
  soup->buildEdges();
  EXPECT_EQ(soup->edgeCount, 4);
  EXPECT_EQ(soup->findEdge(3, 0), 3);
  // 0 and 2 are opposite corners of the new quad and share no side, so a hit could come only from
  // entries left by the old faces.
  EXPECT_EQ(soup->findEdge(0, 2), -1);
}

TEST(MeshBounds, OrderAndOneVertex) {
  MeshModifier mesh;
  fillMesh(mesh, {{1, -2, 3}}, {}, FaceQuads);
  mesh.updateBounds();
  // Bounds hold a maximum and then a minimum for each axis. With one vertex each pair must be
  // equal.
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(mesh.bounds[2 * axis], mesh.bounds[2 * axis + 1]);
  Vec3 size;
  EXPECT_EQ(*mesh.extent(&size), (Vec3{0, 0, 0}));

  fillMesh(mesh, {{1, -2, 3}, {-4, 5, -6}, {0, 0, 0}}, {}, FaceQuads);
  // The size is written to the caller's vector and the same pointer comes back, which lets callers
  // use the result inside an expression.
  EXPECT_EQ(mesh.extent(&size), &size);
  EXPECT_EQ(size, (Vec3{5, 7, 9}));
  // The order is max x, min x, max y, min y, max z, min z. The extent is the difference within
  // each pair: 1 - (-4) = 5, 5 - (-2) = 7 and 3 - (-6) = 9.
  const float expected[6] = {1, -4, 5, -2, 3, -6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.bounds[i], expected[i]) << i;
}

TEST(MeshNormals, BoxFacesPointOutAndCornersAlongTheDiagonals) {
  auto& box = evaluated(newNode<zarnMeshGenCube>());
  box.computeNormals();
  const Vec3 outward[6] = {{0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(box.faceNormals[f], outward[f]) << "face " << f;
  // Three faces at right angles meet at each corner, so their unit normals add up to (±1, ±1, ±1),
  // of length sqrt(3). The default box has its corners at those same coordinates, so position
  // times k is the expected normal.
  const float k = 1.0f / std::sqrt(3.0f);
  for (int i = 0; i < 8; ++i) {
    const Vec3& p = box.vertices[i].position;
    EXPECT_TRUE(vecNear(box.vertices[i].normal, Vec3{p.x * k, p.y * k, p.z * k}, 1e-6f)) << i;
    EXPECT_EQ(box.vertices[i].useCount, 3);
  }
}

TEST(MeshNormals, UnusedVerticesAndZeroAreaFacesGiveZeroNotNaN) {
  MeshModifier mesh;
  // Vertex 2 belongs only to the collinear face 0, so its sum of normals is zero. Vertex 0 belongs
  // to both faces and keeps the direction of face 1. Vertex 4 lies at the same place as vertex 0
  // but gets nothing from it, as normals are gathered by index, not by position.
  fillMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {0, 0, 0}},
           {{0, 1, 2}, {0, 3, 1}}, FaceTriangles);
  mesh.computeNormals();
  EXPECT_EQ(mesh.faceNormals[0], (Vec3{0, 0, 0})) << "collinear corners";
  EXPECT_EQ(mesh.faceNormals[1], (Vec3{0, 1, 0}));
  EXPECT_EQ(mesh.vertices[2].normal, (Vec3{0, 0, 0}));
  EXPECT_EQ(mesh.vertices[0].normal, (Vec3{0, 1, 0}));
  EXPECT_EQ(mesh.vertices[4].normal, (Vec3{0, 0, 0})) << "no face uses vertex 4";
  EXPECT_EQ(mesh.vertices[4].useCount, 0);
}

TEST(MeshMath, AxialParameterCountsInMultiplesOfTheAxis) {
  // The point is taken relative to the first argument, projected on the axis and divided by the
  // axis length squared: (4, 4, 3) . (0, 2, 0) = 8, and 8 / 4 = 2. Dividing by the plain length
  // would give 4.
  EXPECT_EQ(axialParameter({1, 0, 0}, {0, 2, 0}, {5, 4, 3}), 2.0f);
  EXPECT_EQ(axialParameter({0, 0, 0}, {1, 1, 0}, {1, 0, 7}), 0.5f);
}

}  // namespace
