// Unsharing and subdivision: counts, index layout, and agreement with a
// subdivision written out with the plain linear edge search.
#include <gtest/gtest.h>

#include <vector>

#include "engine/node_arena.h"
#include "engine/random_stream.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_topology.h"
#include "mesh/mesh_uv_map.h"
#include "mesh_fixtures.h"

namespace {

// Sets the iteration count before evaluation, since the result depends on it. The input may be a
// fresh node that has not been evaluated yet.
zarnMeshSubdivide& subdivided(zarnBase* input, int iterations) {
  auto* node = newNode<zarnMeshSubdivide>();
  node->findParameter("iterations")->setInt(iterations);
  return evaluatedOn(node, input);
}

TEST(UniqueModifier, EveryBoxCornerGetsAPrivateVertex) {
  auto* box = newNode<zarnMeshGenCube>();
  auto& unique = evaluatedOn(newNode<zarnMeshUnique>(), box);
  // The box's 8 vertices stay in place and 6 * 4 private ones follow them, giving 32.
  EXPECT_EQ(unique.vertexCount, 32);
  EXPECT_EQ(unique.faceCount, 6);
  unique.computeNormals();
  for (int f = 0; f < 6; ++f) {
    const int32_t* c = unique.faceCorners(f);
    const int32_t* original = box->faceCorners(f);
    for (int k = 0; k < 4; ++k) {
      // Corner k of face f lands at 8 + 4 * f + k, so the last corner of face 5 is vertex 31.
      ASSERT_EQ(c[k], 8 + 4 * f + k);
      EXPECT_EQ(unique.vertices[c[k]].position, box->vertices[original[k]].position);
      // A vertex used by one face has only that face's normal to take, so nothing is smoothed
      // across the box's edges.
      EXPECT_EQ(unique.vertices[c[k]].normal, unique.faceNormals[f]) << "flat shading";
    }
  }
  // The shared vertices are kept but no face refers to them any more, so computeNormals counts no
  // use of them.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(unique.vertices[i].useCount, 0);

  // A second run works on its own result and unshares again.
  unique.apply(box);
  // The 32 vertices present are all kept and 24 more appended. The new ones start at 32, which
  // puts the last corner at 32 + 23 = 55.
  EXPECT_EQ(unique.vertexCount, 56);
  EXPECT_EQ(unique.faceCorners(5)[3], 32 + 23);
}

TEST(SubdivideModifier, IterationCounts) {
  struct Case {
    bool plane;
    int iterations, vertices, faces;
  };
  // A step turns V vertices, E edges and F faces into V + E + F vertices and 4 * F faces: the box
  // gives 8 + 12 + 6 = 26, then 26 + 48 + 24 = 98. Zero and negative counts still do one step. Six
  // steps on the plane make a grid of 65 * 65 = 4225 vertices.
  const Case cases[] = {
      {false, -3, 26, 24}, {false, 0, 26, 24}, {false, 1, 26, 24}, {false, 2, 98, 96},
      {false, 3, 386, 384}, {true, 1, 9, 4},   {true, 6, 4225, 4096},
  };
  for (const Case& c : cases) {
    zarnBase* source = c.plane ? static_cast<zarnBase*>(newNode<zarnMeshGenPlane>())
                               : static_cast<zarnBase*>(newNode<zarnMeshGenCube>());
    Mesh& mesh = subdivided(source, c.iterations);
    EXPECT_EQ(mesh.vertexCount, c.vertices) << c.iterations;
    EXPECT_EQ(mesh.faceCount, c.faces) << c.iterations;
    EXPECT_EQ(mesh.faceKind, FaceQuads);
  }
}

TEST(SubdivideModifier, OneQuadSplitsCornerLeavingMidpointCentreArrivingMidpoint) {
  auto* plane = newNode<zarnMeshGenPlane>();
  auto* map = newNode<zarnMeshUVMap>();
  map->addInput(plane);
  Mesh& mesh = subdivided(map, 1);
  const float h = 0.70710677f;
  const std::vector<Vec3> expected = {{-h, 0, h}, {h, 0, h},  {h, 0, -h}, {-h, 0, -h}, {0, 0, h},
                                      {h, 0, 0},  {0, 0, -h}, {-h, 0, 0}, {0, 0, 0}};
  // Old corners come first, then one midpoint per edge in edge order, then one centre per face.
  // Here that is 0 to 3, 4 to 7 and 8.
  EXPECT_EQ(positionsOf(mesh), expected);
  // Child k starts at corner k, so child 1 is corner 1, the midpoint 5 of edge 1-2, centre 8 and
  // the midpoint 4 of edge 0-1. Each child keeps its parent's turning direction.
  const std::vector<std::vector<int>> faces = {{0, 4, 8, 7}, {1, 5, 8, 4}, {2, 6, 8, 5}, {3, 7, 8, 6}};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(cornersOf(mesh, f), faces[f]);
  // Only positions are carried over: the input's texture coordinates are not.
  EXPECT_NE(map->vertices[0].uv.u, 0.0f);
  EXPECT_EQ(mesh.vertices[0].uv.u, 0.0f);
}

TEST(SubdivideModifier, NewFacesKeepTheirParentsWindingAndTakeRandomColours) {
  auto* box = newNode<zarnMeshGenCube>();
  box->evaluate();
  box->computeNormals();
  // The box is already evaluated at this point, so what is drawn after the seed belongs to the
  // subdivision.
  randomSeed(3.0f);
  Mesh& mesh = subdivided(box, 1);
  mesh.computeNormals();
  randomSeed(3.0f);
  for (int f = 0; f < 24; ++f) {
    // The four children of face p are stored at 4 * p to 4 * p + 3, so f / 4 finds the parent:
    // faces 20 to 23 come from face 5.
    EXPECT_EQ(mesh.faceNormals[f], box->faceNormals[f / 4]) << f;
    const float d1 = randomUnit(), d2 = randomUnit(), d3 = randomUnit();
    const Color4& c = mesh.faceColors[f];
    EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{d3, d2, d1, 1}));
  }
}

// Every step of a multi-step subdivision colours its faces from the
// stream, intermediate steps included: the stream ends 3 draws per face of
// every step further on, and the result carries the last step's colours.
TEST(SubdivideModifier, EveryStepDrawsItsFaceColours) {
  struct Case {
    int iterations;
    int drawnBeforeLastStep;  // faces of the steps before the last
    int faces;
  };
  // The box has 6 faces and each step makes four of every one: 24, 96, 384. With three steps the
  // first two have drawn 3 * 120 = 360 numbers before the last begins.
  for (const Case& c : {Case{1, 0, 24}, Case{2, 24, 96}, Case{3, 24 + 96, 384}}) {
    auto* box = newNode<zarnMeshGenCube>();
    box->evaluate();
    randomSeed(5.0f);
    Mesh& mesh = subdivided(box, c.iterations);
    const int after = randomNext();

    randomSeed(5.0f);
    // Discards the draws of the earlier steps, whose colours do not appear in the result, so that
    // the stream stands at the first face of the last step.
    for (int i = 0; i < 3 * c.drawnBeforeLastStep; ++i) randomUnit();
    ASSERT_EQ(mesh.faceCount, c.faces);
    for (int f = 0; f < c.faces; ++f) {
      const float d1 = randomUnit(), d2 = randomUnit(), d3 = randomUnit();
      const Color4& col = mesh.faceColors[f];
      ASSERT_EQ((std::vector<float>{col.r, col.g, col.b, col.a}), (std::vector<float>{d3, d2, d1, 1}))
          << c.iterations << " steps, face " << f;
    }
    EXPECT_EQ(randomNext(), after) << c.iterations << " steps";
  }
}

// The step written out directly from its definition, with the linear
// edge search, as the reference for the indexed implementation.
void referenceStep(const Mesh& in, Mesh& out) {
  // The input must consist of quads and be a different mesh from the output, because the output is
  // resized below while the input is still being read.
  const std::vector<MeshEdge> edges = quadraticEdges(in);
  const int V = in.vertexCount, E = static_cast<int>(edges.size()), F = in.faceCount;
  // Faces and vertices are sized before anything is written, as setQuad ignores indices outside
  // the current count.
  out.setFaceCount(4 * F, FaceQuads);
  out.setVertexCount(V + E + F);
  for (int i = 0; i < V; ++i) out.vertices[i].position = in.vertices[i].position;
  for (int e = 0; e < E; ++e) {
    const Vec3& a = in.vertices[edges[e].a].position;
    const Vec3& b = in.vertices[edges[e].b].position;
    out.vertices[V + e].position = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
  }
  for (int f = 0; f < F; ++f) {
    const int32_t* c = in.faceCorners(f);
    Vec3 s = in.vertices[c[0]].position;
    // Corners are summed in face order and then scaled by 0.25. Float addition depends on order
    // and the centres are later compared exactly, so another order could differ in the last bit.
    for (int k = 1; k < 4; ++k) add(s, s, in.vertices[c[k]].position);
    out.vertices[V + E + f].position = {s.x * 0.25f, s.y * 0.25f, s.z * 0.25f};
    for (int k = 0; k < 4; ++k) {
      // The second corner is the midpoint of the side leaving corner k and the fourth that of the
      // side arriving at it; (k + 3) % 4 is the previous corner without going negative. For k = 0
      // those are sides 0-1 and 3-0.
      out.setQuad(4 * f + k, c[k], V + quadraticFindEdge(edges, c[k], c[(k + 1) % 4]), V + E + f,
                  V + quadraticFindEdge(edges, c[(k + 3) % 4], c[k]));
    }
  }
}

TEST(SubdivideModifier, SameMeshesAsTheLinearEdgeSearch) {
  struct Case {
    bool plane;
    int iterations;
  };
  for (const Case& c : {Case{false, 3}, Case{true, 4}}) {
    zarnBase* source = c.plane ? static_cast<zarnBase*>(newNode<zarnMeshGenPlane>())
                               : static_cast<zarnBase*>(newNode<zarnMeshGenCube>());
    Mesh& mesh = subdivided(source, c.iterations);

    // Two meshes take turns as input and output, so that no step reads the mesh it writes.
    MeshModifier steps[2];
    // The source can be read here because subdividing it above has already evaluated it.
    referenceStep(*static_cast<Mesh*>(source), steps[0]);
    for (int i = 1; i < c.iterations; ++i) referenceStep(steps[(i - 1) % 2], steps[i % 2]);
    // Step i writes to steps[i % 2], counting from 0. Three iterations end in steps[0] and four in
    // steps[1].
    const Mesh& expected = steps[(c.iterations - 1) % 2];
    EXPECT_EQ(mesh.faceIndices, expected.faceIndices);
    EXPECT_EQ(positionsOf(mesh), positionsOf(expected));
  }
}

TEST(SubdivideModifier, TrianglesAreLeftAsACopyOfTheInput) {
  // One and several iterations are both tried, as a run of several steps has to carry the unsplit
  // mesh through to the end as well.
  for (int iterations : {1, 3}) {
    auto* cylinder = newNode<zarnMeshGenCylinder>();
    Mesh& mesh = subdivided(cylinder, iterations);
    EXPECT_EQ(mesh.vertexCount, 48);
    EXPECT_EQ(mesh.faceKind, FaceTriangles);
    EXPECT_EQ(mesh.faceIndices, cylinder->faceIndices);
    EXPECT_EQ(positionsOf(mesh), positionsOf(*cylinder));
  }
  // Quads naming vertices the mesh does not have are not split either.
  MeshModifier broken;
  // The mesh has vertices 0 to 2 while the face names 3, so splitting it would read a position
  // beyond those in use.
  fillMesh(broken, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 3}}, FaceQuads);
  MeshModifier out;
  // Calls a single step directly, without a node. The output must receive the input's vertices and
  // faces unchanged even though it cannot be split.
  subdivideStep(broken, out);
  EXPECT_EQ(out.vertexCount, 3);
  EXPECT_EQ(out.faceIndices, broken.faceIndices);
}

}  // namespace

// The steps of a finished mesh give their memory back; the finished mesh
// and a kept step (another registered mesh) stay whole, and nothing is
// marked for computing again.
TEST(MeshSteps, ReleasedStepsAreEmptyAndTheKeptMeshesStayWhole) {
  auto* box = newNode<zarnMeshGenCube>();
  auto* unique = newNode<zarnMeshUnique>();
  auto* subdivided = newNode<zarnMeshSubdivide>();
  auto* mapped = newNode<zarnMeshUVMap>();
  // The inputs form one chain: box, unique, subdivided, mapped. Evaluating the last one fills them
  // all.
  unique->addInput(box);
  subdivided->addInput(unique);
  mapped->addInput(subdivided);
  mapped->evaluate();
  const int faces = mapped->faceCount;
  const int vertices = mapped->vertexCount;
  // Without faces to begin with, the comparisons after the release would hold for an empty mesh
  // too.
  ASSERT_GT(faces, 0);

  // Release goes down the chain from mapped and stops at a kept step. Since unique is kept, the
  // box below it is left alone, and subdivided is the one mesh emptied.
  releaseMeshSteps(mapped, {mapped, unique});
  EXPECT_EQ(mapped->faceCount, faces);
  EXPECT_EQ(mapped->vertexCount, vertices);
  EXPECT_GT(unique->vertexCount, 0) << "a kept step was released";
  EXPECT_GT(box->vertexCount, 0) << "below a kept step is that mesh's own business";
  EXPECT_EQ(subdivided->vertexCount, 0);
  EXPECT_EQ(subdivided->faceCount, 0);
  // Emptying a vector leaves its capacity in place, so zero capacity is what shows that the memory
  // itself was given back.
  EXPECT_EQ(subdivided->vertices.capacity(), 0u);
  EXPECT_EQ(subdivided->faceIndices.capacity(), 0u);
  // The released step still counts as evaluated although it is empty. Its contents can no longer
  // be used as input unless it is computed again.
  EXPECT_EQ(subdivided->evaluated, 1);
  // Evaluating the finished mesh once more must leave its faces as they are, even though the step
  // it was built from is now empty.
  mapped->evaluate();
  EXPECT_EQ(mapped->faceCount, faces) << "the finished mesh was computed again";
}
