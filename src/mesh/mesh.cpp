/*
 * Stores indexed triangle or quad meshes and derives their edges, bounds and normals. Sizing comes
 * first: setFaceCount and setVertexCount discard the old contents, after which the setters fill in
 * corners, positions and colours. buildEdges, updateBounds and computeNormals then work from that
 * data and must run again when it changes, since the setters do not refresh their results. Vertex
 * storage holds spare room beyond vertexCount, which duplicateVertex uses up and fitVertexRoom
 * gives back. releaseMeshSteps frees the data of intermediate meshes in a node graph once they are
 * no longer needed.
 */
#include "mesh/mesh.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Also serves as the "not found" result of findEdge, which returns the slot's content directly.
constexpr int32_t kEmptySlot = -1;

// Murmur-style finaliser over the unordered pair; the table is a power of
// two, so the low bits must depend on both indices.
uint32_t hashPair(int32_t a, int32_t b) {
  // Ordering the pair first makes (a, b) and (b, a) hash alike, as joins treats them as the same
  // edge.
  uint32_t lo = static_cast<uint32_t>(a < b ? a : b);
  uint32_t hi = static_cast<uint32_t>(a < b ? b : a);
  uint64_t h = (static_cast<uint64_t>(hi) << 32) | lo;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}

bool joins(const MeshEdge& e, int32_t a, int32_t b) {
  return (e.a == a && e.b == b) || (e.a == b && e.b == a);
}

}  // namespace

int cornersPerFace(int32_t kind) {
  switch (kind) {
    case FaceQuads: return 4;
    case FaceTriangles: return 3;
    default: return 0;
  }
}

Mesh::Mesh(int form) : zarnBase(NodeKindMesh, form) {}

MeshGenerator::MeshGenerator() : Mesh(FormGenerator) {}

MeshModifier::MeshModifier() : Mesh(FormModifier) {}

// Reserves three times the count, so that many vertices can be duplicated before storage must
// grow: 4 vertices get room for 12. The size of vertices equals vertexCapacity, not vertexCount,
// so loops must stop at vertexCount.
void Mesh::setVertexCount(int count) {
  if (count < 0) count = 0;
  vertices.assign(static_cast<size_t>(count) * 3, MeshVertex{});
  vertexCapacity = count * 3;
  vertexCount = count;
}

void Mesh::setFaceCount(int count, int32_t kind) {
  if (count < 0) count = 0;
  // The :: is needed because the member function of the same name hides the free one that takes a
  // kind. A kind other than quads or triangles gives no indices at all.
  faceIndices.assign(static_cast<size_t>(count) * ::cornersPerFace(kind), 0);
  faceNormals.assign(count, Vec3{0, 0, 0});
  faceColors.assign(count, Color4{1, 1, 1, 1});
  faceCount = count;
  faceKind = kind;
}

void Mesh::setVertex(int index, float x, float y, float z) {
  if (index < 0 || index >= vertexCount) return;
  vertices[index].position = Vec3{x, y, z};
}

// Corner indices are stored unchecked; each must name an existing vertex before computeNormals
// uses it.
void Mesh::setTriangle(int index, int a, int b, int c) {
  if (index < 0 || index >= faceCount || cornersPerFace() != 3) return;
  int32_t* f = faceCorners(index);
  f[0] = a;
  f[1] = b;
  f[2] = c;
}

void Mesh::setQuad(int index, int a, int b, int c, int d) {
  if (index < 0 || index >= faceCount || cornersPerFace() != 4) return;
  int32_t* f = faceCorners(index);
  f[0] = a;
  f[1] = b;
  f[2] = c;
  f[3] = d;
}

void Mesh::setFaceColor(int index, float r, float g, float b, float a) {
  if (index < 0 || index >= faceCount) return;
  faceColors[index] = Color4{r, g, b, a};
}

// Appends a copy and returns its index, or -1 for a bad index; no face is redirected to it. Growth
// may move the storage, so references into vertices must not be held across a call. With count and
// capacity both 12, the capacity becomes 24.
int Mesh::duplicateVertex(int index) {
  if (index < 0 || index >= vertexCount) return -1;
  if (vertexCapacity < vertexCount + 1) {
    // Grow by the current count, as the seam and unshare modifiers expect.
    int64_t grown = static_cast<int64_t>(vertexCapacity) + vertexCount;
    if (grown > INT32_MAX) std::_Exit(1);
    try {
      vertices.resize(static_cast<size_t>(grown));
    } catch (const std::bad_alloc&) {
      std::_Exit(1);
    }
    vertexCapacity = static_cast<int32_t>(grown);
  }
  vertices[vertexCount] = vertices[index];
  return vertexCount++;
}

// Copies vertices, corners and face colours. Face normals come out zero, and edges and bounds keep
// their former state, so rebuild whichever of them are needed.
void Mesh::copyFrom(const Mesh& source) {
  if (&source == this) return;
  setFaceCount(source.faceCount, source.faceKind);
  setVertexCount(source.vertexCount);
  std::copy(source.vertices.begin(), source.vertices.begin() + source.vertexCount,
            vertices.begin());
  std::copy(source.faceIndices.begin(), source.faceIndices.end(), faceIndices.begin());
  std::copy(source.faceColors.begin(), source.faceColors.end(), faceColors.begin());
}

// Swapping with empty vectors frees the memory, which clear() alone would not do.
void Mesh::releaseData() {
  std::vector<MeshVertex>().swap(vertices);
  std::vector<MeshEdge>().swap(edges);
  std::vector<int32_t>().swap(faceIndices);
  std::vector<Vec3>().swap(faceNormals);
  std::vector<Color4>().swap(faceColors);
  std::vector<int32_t>().swap(edgeSlots_);
  vertexCount = faceCount = vertexCapacity = edgeCount = 0;
}

void Mesh::fitVertexRoom() {
  vertices.resize(static_cast<size_t>(vertexCount));
  vertices.shrink_to_fit();
  vertexCapacity = vertexCount;
}

// Works depth first and releases the inputs, never node itself. A kept or non-mesh input ends the
// descent, so whatever lies behind it is left alone on that path. An input reached twice is merely
// emptied again.
void releaseMeshSteps(zarnBase* node, const std::vector<const zarnBase*>& kept) {
  for (int i = 0; i < node->inputCount(); ++i) {
    zarnBase* input = node->inputAt(i);
    if (input->kind != NodeKindMesh || std::find(kept.begin(), kept.end(), input) != kept.end()) continue;
    releaseMeshSteps(input, kept);
    static_cast<Mesh*>(input)->releaseData();
  }
}

// Linear probing: returns the slot holding the edge, or the empty slot where it belongs. The loop
// ends because buildEdges leaves at least half the slots empty, and the mask needs a power-of-two
// size.
uint32_t Mesh::slotFor(int32_t a, int32_t b) const {
  uint32_t mask = static_cast<uint32_t>(edgeSlots_.size()) - 1;
  uint32_t slot = hashPair(a, b) & mask;
  while (edgeSlots_[slot] != kEmptySlot && !joins(edges[edgeSlots_[slot]], a, b)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

// Records each undirected edge once, in the direction of the first face that has it. A cube of 12
// triangles has 36 candidates, so the table grows to 128 slots and 18 edges remain.
void Mesh::buildEdges() {
  int n = cornersPerFace();
  size_t candidates = static_cast<size_t>(faceCount) * n;
  // At most half full, so probe runs stay short.
  size_t slots = 16;
  while (slots < candidates * 2) slots *= 2;
  edgeSlots_.assign(slots, kEmptySlot);
  edges.clear();
  edges.reserve(candidates);
  for (int f = 0; f < faceCount; ++f) {
    const int32_t* c = faceCorners(f);
    for (int k = 0; k < n; ++k) {
      int32_t a = c[k];
      int32_t b = c[(k + 1) % n];
      uint32_t slot = slotFor(a, b);
      if (edgeSlots_[slot] == kEmptySlot) {
        edgeSlots_[slot] = static_cast<int32_t>(edges.size());
        edges.push_back(MeshEdge{a, b});
      }
    }
  }
  edges.shrink_to_fit();
  edgeCount = static_cast<int32_t>(edges.size());
}

int Mesh::findEdge(int a, int b) const {
  // Without a table the mask in slotFor would be meaningless, so a mesh with no edges built
  // answers -1 here.
  if (edgeSlots_.empty()) return -1;
  return edgeSlots_[slotFor(a, b)];
}

void Mesh::updateBounds() {
  if (vertexCount == 0) {
    for (float& b : bounds) b = 0;
    return;
  }
  // Starting from the first vertex rather than 0 keeps the origin out of the box unless the mesh
  // reaches it. Each axis stores its maximum before its minimum.
  const Vec3& p0 = vertices[0].position;
  bounds[0] = bounds[1] = p0.x;
  bounds[2] = bounds[3] = p0.y;
  bounds[4] = bounds[5] = p0.z;
  for (int i = 1; i < vertexCount; ++i) {
    const Vec3& p = vertices[i].position;
    const float c[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      float& hi = bounds[2 * axis];
      float& lo = bounds[2 * axis + 1];
      if (c[axis] < lo) lo = c[axis];
      if (c[axis] > hi) hi = c[axis];
    }
  }
}

Vec3* Mesh::extent(Vec3* out) {
  updateBounds();
  *out = Vec3{bounds[0] - bounds[1], bounds[2] - bounds[3], bounds[4] - bounds[5]};
  return out;
}

void Mesh::computeNormals() {
  if (vertexCount == 0 || faceCount == 0) return;
  for (int i = 0; i < vertexCount; ++i) {
    vertices[i].useCount = 0;
    set(vertices[i].normal, 0, 0, 0);
  }
  int n = cornersPerFace();
  if (n == 0) return;
  // Counts corners, not faces, so a face naming a vertex twice counts twice, matching the
  // additions below.
  for (int32_t corner : faceIndices) vertices[corner].useCount += 1;
  for (int f = 0; f < faceCount; ++f) {
    const int32_t* c = faceCorners(f);
    const Vec3& p0 = vertices[c[0]].position;
    Vec3 e1, e2, normal;
    sub(e1, vertices[c[1]].position, p0);
    // Only the first three corners define the normal, so a quad is taken as flat.
    sub(e2, vertices[c[2]].position, p0);
    cross(normal, e1, e2);
    // Unit length before summing gives every non-degenerate face equal weight whatever its area; a
    // degenerate one adds zero.
    normalizeOrZero(normal, normal);
    faceNormals[f] = normal;
    for (int k = 0; k < n; ++k) add(vertices[c[k]].normal, vertices[c[k]].normal, normal);
  }
  for (int i = 0; i < vertexCount; ++i) {
    MeshVertex& v = vertices[i];
    // A vertex that no face uses keeps the zero normal.
    if (v.useCount == 0) continue;
    scale(v.normal, v.normal, 1.0f / v.useCount);
    // Opposite face normals can cancel to zero, which plain normalize would turn into non-finite
    // values.
    normalizeOrZero(v.normal, v.normal);
  }
}

// Position of p's projection along the axis: 0 at origin, 1 at origin + axis. The axis need not be
// unit length but must not be zero. With origin 0, axis (0, 2, 0) and p (5, 3, 0) it is 6 / 4 =
// 1.5.
float axialParameter(const Vec3& origin, const Vec3& axis, const Vec3& p) {
  Vec3 d;
  sub(d, p, origin);
  return dot(axis, d) / dot(axis, axis);
}

void normalizeOrZero(Vec3& dst, const Vec3& v) {
  if (length(v) == 0.0f) {
    set(dst, 0, 0, 0);
    return;
  }
  normalize(dst, v);
}
