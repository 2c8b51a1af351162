#include "mesh/mesh_generators.h"

#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/random_stream.h"
#include "engine/variable.h"

void colorFacesRandomly(Mesh& mesh) {
  for (int f = 0; f < mesh.faceCount; ++f) {
    float d1 = randomUnit();
    float d2 = randomUnit();
    float d3 = randomUnit();
    mesh.setFaceColor(f, d3, d2, d1, 1.0f);
  }
}

// --- plane -------------------------------------------------------------

zarnMeshGenPlane::zarnMeshGenPlane() {
  addParameter(newNode<zarnRTIVarFloat>(), "width")->setFloat(1.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "length")->setFloat(1.0f);
  addParameter(newNode<zarnRTIVarVector>(), "normal")->setVector(0.0f, 1.0f, 0.0f);
  setVertexCount(4);
  setFaceCount(1, FaceQuads);
}

// The corners are the normalised complement d of the normal, mirrored in
// x and z; d.y is used as it is (unscaled), so the default plane lies in
// y = 0 with corners at x = +-0.70710677 L, z = +-0.70710677 W.
void zarnMeshGenPlane::generate() {
  updateParameters(0, 0);
  normal = vectorParameter("normal");
  planeLength = floatParameter("length");
  width = floatParameter("width");
  Vec3 d;
  set(d, 1.0f - normal.x, 1.0f - normal.y, 1.0f - normal.z);
  normalizeOrZero(d, d);
  setVertex(0, -d.x * planeLength, d.y, d.z * width);
  setVertex(1, d.x * planeLength, d.y, d.z * width);
  setVertex(2, d.x * planeLength, d.y, -d.z * width);
  setVertex(3, -d.x * planeLength, d.y, -d.z * width);
  setQuad(0, 0, 1, 2, 3);
  setFaceColor(0, 1.0f, 0.0f, 1.0f, 1.0f);
}

void zarnMeshGenPlane::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshGenPlane", buffer, length);
}

// --- box ---------------------------------------------------------------

zarnMeshGenCube::zarnMeshGenCube() {
  addParameter(newNode<zarnRTIVarFloat>(), "width")->setFloat(1.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "height")->setFloat(1.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "length")->setFloat(1.0f);
  setVertexCount(8);
  setFaceCount(6, FaceQuads);
}

void zarnMeshGenCube::generate() {
  updateParameters(0, 0);
  width = floatParameter("width");
  height = floatParameter("height");
  boxLength = floatParameter("length");
  const float w = width, h = height, l = boxLength;
  setVertex(0, -w, -l, h);
  setVertex(1, w, -l, h);
  setVertex(2, w, l, h);
  setVertex(3, -w, l, h);
  setVertex(4, -w, -l, -h);
  setVertex(5, w, -l, -h);
  setVertex(6, w, l, -h);
  setVertex(7, -w, l, -h);
  // Facing +z, -z, -y, +x, +y, -x.
  setQuad(0, 0, 1, 2, 3);
  setQuad(1, 7, 6, 5, 4);
  setQuad(2, 0, 4, 5, 1);
  setQuad(3, 1, 5, 6, 2);
  setQuad(4, 6, 7, 3, 2);
  setQuad(5, 0, 3, 7, 4);
  setFaceColor(0, 1, 0, 0, 1);
  setFaceColor(1, 0, 0, 1, 1);
  setFaceColor(2, 0, 1, 0, 1);
  setFaceColor(3, 1, 1, 0, 1);
  setFaceColor(4, 1, 0, 1, 1);
  setFaceColor(5, 0, 1, 1, 1);
}

void zarnMeshGenCube::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshGenCube", buffer, length);
}

// --- cylinder ----------------------------------------------------------

zarnMeshGenCylinder::zarnMeshGenCylinder() {
  addParameter(newNode<zarnRTIVarFloat>(), "radius")->setFloat(1.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "height")->setFloat(2.0f);
  addParameter(newNode<zarnRTIVarInt>(), "slices")->setInt(8);
  addParameter(newNode<zarnRTIVarInt>(), "segments")->setInt(5);
}

// Ring r of L vertices sits at y = r H / G. The caps are fans from vertex
// 0 of their ring, two triangles per step (bottom, then top); then each
// band between two rings is two triangles per slice.
void zarnMeshGenCylinder::generate() {
  updateParameters(0, 0);
  radius = floatParameter("radius");
  height = floatParameter("height");
  slices = intParameter("slices");
  segments = intParameter("segments");
  const int L = slices, G = segments;
  if (L < 2 || G < 1) {
    setVertexCount(0);
    setFaceCount(0, FaceTriangles);
    return;
  }
  setVertexCount((G + 1) * L);
  setFaceCount(2 * L * (G + 1) - 4, FaceTriangles);

  for (int r = 0; r <= G; ++r) {
    float y = r == 0 ? 0.0f : r == G ? height : static_cast<float>(r) * height / static_cast<float>(G);
    for (int b = 0; b < L; ++b) {
      float theta = static_cast<float>(b) * kMeshTwoPi / static_cast<float>(L);
      setVertex(r * L + b, radius * pmath::cos(theta), y, radius * pmath::sin(theta));
    }
  }

  int face = 0;
  const int top = G * L;
  for (int k = 2; k < L; ++k) {
    setTriangle(face++, 0, k - 1, k);
    setTriangle(face++, top, top + k, top + k - 1);
  }
  for (int r = 0; r < G; ++r) {
    const int b = r * L;
    for (int k = 0; k < L; ++k) {
      const int k1 = (k + 1) % L;
      setTriangle(face++, b + k, b + L + k, b + L + k1);
      setTriangle(face++, b + L + k1, b + k1, b + k);
    }
  }
  colorFacesRandomly(*this);
}

void zarnMeshGenCylinder::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshGenCylinder", buffer, length);
}

// --- sphere ------------------------------------------------------------

zarnMeshGenSphere::zarnMeshGenSphere() {
  addParameter(newNode<zarnRTIVarFloat>(), "radius")->setFloat(1.0f);
  addParameter(newNode<zarnRTIVarInt>(), "segments")->setInt(8);
  addParameter(newNode<zarnRTIVarInt>(), "slices")->setInt(8);
}

// Slice i turns the meridian (R sin phi, R cos phi, 0) about y by
// i 2pi / L, with one rotation matrix per slice; ring j of a slice is at
// phi = j pi / S. Between two neighbouring slices c and e, two triangles
// per band, then the fan triangles to the top and bottom poles.
void zarnMeshGenSphere::generate() {
  updateParameters(0, 0);
  radius = floatParameter("radius");
  segments = intParameter("segments");
  slices = intParameter("slices");
  const int S = segments, L = slices;
  if (S < 1 || L < 1) {
    setVertexCount(0);
    setFaceCount(0, FaceTriangles);
    return;
  }
  setVertexCount(L * (S - 1) + 2);
  setFaceCount((2 * S - 2) * L, FaceTriangles);

  setVertex(0, 0.0f, radius, 0.0f);
  setVertex(1, 0.0f, -radius, 0.0f);
  Matrix4 m;
  identity(m);
  for (int i = 0; i < L; ++i) {
    rotationXYZ(m, 0.0f, static_cast<float>(i) * kMeshTwoPi / static_cast<float>(L), 0.0f);
    for (int j = 1; j < S; ++j) {
      float phi = static_cast<float>(j) * kMeshPi / static_cast<float>(S);
      Vec3 meridian, p;
      set(meridian, radius * pmath::sin(phi), radius * pmath::cos(phi), 0.0f);
      transformPoint(p, meridian, m);
      setVertex(2 + i * (S - 1) + (j - 1), p.x, p.y, p.z);
    }
  }

  int face = 0;
  for (int i = 0; i < L; ++i) {
    const int n = (i + 1) % L;
    auto c = [&](int k) { return 2 + i * (S - 1) + k; };
    auto e = [&](int k) { return 2 + n * (S - 1) + k; };
    for (int k = 0; k <= S - 3; ++k) {
      setTriangle(face++, c(k + 1), c(k), e(k));
      setTriangle(face++, e(k), e(k + 1), c(k + 1));
    }
    setTriangle(face++, c(0), 0, e(0));
    setTriangle(face++, c(S - 2), e(S - 2), 1);
  }
  colorFacesRandomly(*this);
}

void zarnMeshGenSphere::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshGenSphere", buffer, length);
}
