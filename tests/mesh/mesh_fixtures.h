// Small meshes and an independent edge search shared by the mesh tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/node.h"
#include "engine/variable.h"
#include "mesh/mesh.h"

// Evaluates a freshly built operator and returns it as a mesh.
template <class T>
T& evaluated(T* node) {
  node->evaluate();
  return *node;
}

// A modifier's input link: node takes input and is evaluated.
template <class T>
T& evaluatedOn(T* node, zarnBase* input) {
  node->addInput(input);
  node->evaluate();
  return *node;
}

// A free-standing mesh built from literal positions and faces.
inline void fillMesh(Mesh& mesh, std::initializer_list<Vec3> positions,
                     std::initializer_list<std::vector<int>> faces, int32_t kind) {
  mesh.setVertexCount(static_cast<int>(positions.size()));
  int i = 0;
  for (const Vec3& p : positions) mesh.setVertex(i++, p.x, p.y, p.z);
  mesh.setFaceCount(static_cast<int>(faces.size()), kind);
  int f = 0;
  for (const std::vector<int>& c : faces) {
    if (kind == FaceQuads) mesh.setQuad(f++, c[0], c[1], c[2], c[3]);
    else mesh.setTriangle(f++, c[0], c[1], c[2]);
  }
}

// The edge list by the plain definition: for every face corner in order,
// a linear search of the pairs found so far in either direction.
inline std::vector<MeshEdge> quadraticEdges(const Mesh& mesh) {
  std::vector<MeshEdge> found;
  const int n = mesh.cornersPerFace();
  for (int f = 0; f < mesh.faceCount; ++f) {
    const int32_t* c = mesh.faceCorners(f);
    for (int k = 0; k < n; ++k) {
      const int a = c[k], b = c[(k + 1) % n];
      bool known = false;
      for (const MeshEdge& e : found) known = known || (e.a == a && e.b == b) || (e.a == b && e.b == a);
      if (!known) found.push_back({a, b});
    }
  }
  return found;
}

inline int quadraticFindEdge(const std::vector<MeshEdge>& edges, int a, int b) {
  for (size_t i = 0; i < edges.size(); ++i) {
    if ((edges[i].a == a && edges[i].b == b) || (edges[i].a == b && edges[i].b == a)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

inline std::vector<int> cornersOf(const Mesh& mesh, int face) {
  const int32_t* c = mesh.faceCorners(face);
  return std::vector<int>(c, c + mesh.cornersPerFace());
}

inline testing::AssertionResult vecNear(const Vec3& actual, const Vec3& expected, float tolerance) {
  if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                     << ") is not within " << tolerance << " of (" << expected.x
                                     << ", " << expected.y << ", " << expected.z << ")";
}

inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator==(const MeshEdge& a, const MeshEdge& b) { return a.a == b.a && a.b == b.b; }
inline std::ostream& operator<<(std::ostream& out, const Vec3& v) {
  return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& out, const MeshEdge& e) {
  return out << "(" << e.a << ", " << e.b << ")";
}

inline std::vector<Vec3> positionsOf(const Mesh& mesh) {
  std::vector<Vec3> out;
  for (int i = 0; i < mesh.vertexCount; ++i) out.push_back(mesh.vertices[i].position);
  return out;
}
