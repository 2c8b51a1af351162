// mesh.h: the indexed mesh that every mesh operator holds.
//
// A mesh operator is a node of kind 2 that stores its own result. A
// generator fills its mesh in generate(); a modifier copies its input's
// mesh once and then changes its own copy in apply(); the scene's mesh
// display draws the mesh of its owner.
//
//     MeshVertex& v = mesh.vertices[i];        // i < mesh.vertexCount
//     const int32_t* face = mesh.faceCorners(f);
//     for (int k = 0; k < mesh.cornersPerFace(); ++k) use(face[k]);
//
// All faces of one mesh have the same number of corners (FaceKind), wind
// counter-clockwise seen from outside, and share vertices wherever their
// producer made them so: a vertex has one normal and one texture
// coordinate, so flat shading and texture seams duplicate vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "engine/vec_math.h"

enum FaceKind : int32_t {
  FaceQuads = 1,
  FaceTriangles = 2,
};

// Corners per face of a kind: 4, 3, or 0 for a kind no producer uses.
int cornersPerFace(int32_t kind);

struct MeshTexCoord {
  float u, v;
};

struct MeshVertex {
  Vec3 position;
  Vec3 normal;     // unit vertex normal, written by computeNormals
  MeshTexCoord uv; // written by the UV modifiers or the display
  float useCount;  // face corners naming this vertex; computeNormals scratch
};

// One undirected edge, stored in the direction it was first seen.
struct MeshEdge {
  int32_t a, b;
};

class Mesh : public zarnBase {
 public:
  explicit Mesh(int form);

  // Replaces the vertex array with 3 * count records, so that duplicating
  // vertices along seams rarely reallocates; vertexCount = count.
  void setVertexCount(int count);
  // Replaces the face arrays for count faces of the given kind; every face
  // colour starts white.
  void setFaceCount(int count, int32_t kind);

  // Writers; an index not below the matching count is ignored.
  void setVertex(int index, float x, float y, float z);
  void setTriangle(int index, int a, int b, int c);
  void setQuad(int index, int a, int b, int c, int d);
  void setFaceColor(int index, float r, float g, float b, float a);

  // Appends a copy of the whole record of vertex index and returns the
  // new index. Grows the array by the current count when it is full; the
  // process ends with status 1 when that memory cannot be had.
  int duplicateVertex(int index);

  // Vertex records, face indices and face colours of source; the edge
  // list, face normals and bounds stay as they are.
  void copyFrom(const Mesh& source);
  // Frees every array; the mesh is empty from then on and stays evaluated.
  void releaseData();
  // Gives back the vertex room beyond vertexCount, once the seams are made;
  // duplicateVertex still grows the array when asked.
  void fitVertexRoom();

  // Every undirected edge of the faces once, in order of first
  // appearance, stored in the direction first seen.
  void buildEdges();
  // Index of the edge joining a and b in either direction, or -1.
  int findEdge(int a, int b) const;

  void updateBounds();
  // Bounding-box size along each axis (recomputes the bounds first).
  Vec3* extent(Vec3* out);

  // Unit face normals, and per vertex the normalised sum of the normals
  // of the faces using it (zero for a vertex no face uses).
  void computeNormals();

  int cornersPerFace() const { return ::cornersPerFace(faceKind); }
  int32_t* faceCorners(int face) { return &faceIndices[face * cornersPerFace()]; }
  const int32_t* faceCorners(int face) const { return &faceIndices[face * cornersPerFace()]; }
  bool isEmpty() const { return vertexCount == 0; }

  int32_t vertexCount = 0;
  int32_t faceCount = 0;
  int32_t faceKind = FaceQuads;
  int32_t vertexCapacity = 0;
  std::vector<MeshVertex> vertices;  // vertexCapacity records
  int32_t edgeCount = 0;
  std::vector<MeshEdge> edges;       // written only by buildEdges
  std::vector<int32_t> faceIndices;  // cornersPerFace() per face, packed
  std::vector<Vec3> faceNormals;
  // maxX, minX, maxY, minY, maxZ, minZ
  float bounds[6] = {0, 0, 0, 0, 0, 0};
  std::vector<Color4> faceColors;

 private:
  // Open-addressed table of edge indices keyed by the unordered vertex
  // pair, so that building the edge list and looking edges up is linear
  // in the number of faces instead of quadratic.
  std::vector<int32_t> edgeSlots_;
  uint32_t slotFor(int32_t a, int32_t b) const;
};

// Frees the data of the meshes a finished mesh was built through: every
// mesh operator among the inputs of node, however deep, except the kept
// ones (the registered meshes, which are drawn and instanced) and what
// lies below a kept one's inputs is left to that one's own call.
void releaseMeshSteps(zarnBase* node, const std::vector<const zarnBase*>& kept);

// Position of p's projection on the line through origin along axis, in
// multiples of axis: dot(axis, p - origin) / dot(axis, axis).
float axialParameter(const Vec3& origin, const Vec3& axis, const Vec3& p);

// normalize, except that a zero vector stays zero instead of turning into
// non-finite components (zero-area faces, vertices at the origin).
void normalizeOrZero(Vec3& dst, const Vec3& v);

// A mesh operator computed from nothing (form 1).
class MeshGenerator : public Mesh {
 public:
  MeshGenerator();
};

// A mesh operator computed from input 0 (form 4).
class MeshModifier : public Mesh {
 public:
  MeshModifier();
};

// Single-precision angle constants shared by the generators, the UV
// modifiers and the deformers.
constexpr float kMeshTwoPi = 6.2831855f;
constexpr float kMeshPi = 3.1415927f;
constexpr float kMeshHalfPi = 1.5707964f;
constexpr float kMeshDegreesToRadians = 0.017453292f;
