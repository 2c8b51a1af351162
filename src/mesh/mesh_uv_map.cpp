#include "mesh/mesh_uv_map.h"

#include <algorithm>
#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/variable.h"

namespace {

constexpr float kInverseTwoPi = 0.15915494f;
// A face whose corners lie more than this far apart in u straddles the
// wrap-around of a cylindrical or spherical map.
constexpr float kSeamThreshold = 0.75f;

}  // namespace

UVMapAxis uvMapAxis(int axisValue) {
  if (axisValue & 1) return UVAxisX;
  if (axisValue & 2) return UVAxisY;
  return UVAxisZ;
}

zarnMeshUVMap::zarnMeshUVMap() {
  addParameter(newNode<zarnRTIVarInt>(), "type")->setInt(UVMapPlanar);
  addParameter(newNode<zarnRTIVarInt>(), "axis")->setInt(2);
  addParameter(newNode<zarnRTIVarVector>(), "center")->setVector(0, 0, 0);
  addParameter(newNode<zarnRTIVarVector>(), "size")->setVector(1, 1, 1);
  addParameter(newNode<zarnRTIVarFloat>(), "widthwrap")->setFloat(1.0f);
  addParameter(newNode<zarnRTIVarFloat>(), "heightwrap")->setFloat(1.0f);
}

int zarnMeshUVMap::update(float /*time*/, float /*delta*/) { return 0; }

void zarnMeshUVMap::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshUVMap", buffer, length);
}

// The projections read the positions of this node's own copy, which are
// those of the input (duplicated vertices carry copied positions).
void zarnMeshUVMap::apply(zarnBase* input) {
  updateParameters(0, 0);
  center = vectorParameter("center");
  size = vectorParameter("size");
  axis = intParameter("axis");
  widthWrap = floatParameter("widthwrap");
  heightWrap = floatParameter("heightwrap");
  auto* source = dynamic_cast<Mesh*>(input);
  if (source == nullptr) return;
  if (isEmpty()) copyFrom(*source);
  type = intParameter("type");
  switch (type) {
    case UVMapPlanar: mapPlanar(); break;
    case UVMapCylindrical: mapCylindrical(); break;
    case UVMapSpherical: mapSpherical(); break;
    case UVMapBox: mapBox(); break;
    case UVMapFixedCorners: mapFixedCorners(); break;
    default: break;
  }
}

// Parallel projection along the axis, centred on "center", one texture
// repeat per "size". On z, v is a whole unit below the other axes' pattern,
// which repeating texture coordinates sample identically.
void zarnMeshUVMap::mapPlanar() {
  const UVMapAxis a = uvMapAxis(axis);
  for (int i = 0; i < vertexCount; ++i) {
    MeshVertex& vertex = vertices[i];
    Vec3 d;
    sub(d, vertex.position, center);
    switch (a) {
      case UVAxisX:
        vertex.uv = {d.z / size.z + 0.5f, 0.5f - d.y / size.y};
        break;
      case UVAxisY:
        vertex.uv = {d.x / size.x + 0.5f, 0.5f - d.z / size.z};
        break;
      case UVAxisZ:
        vertex.uv = {d.x / size.x + 0.5f, -d.y / size.y - 0.5f};
        break;
    }
  }
}

// The wrapping projections: every face corner gets project(position -
// center), then the face is mended where it straddles the wrap-around.
template <typename Projection>
void zarnMeshUVMap::mapWrapping(Projection project) {
  const int n = cornersPerFace();
  for (int f = 0; f < faceCount; ++f) {
    int32_t* corners = faceCorners(f);
    for (int k = 0; k < n; ++k) {
      MeshVertex& vertex = vertices[corners[k]];
      Vec3 d;
      sub(d, vertex.position, center);
      vertex.uv = project(d);
    }
    fixSeam(corners);
  }
}

// u = (theta + pi) / 2pi * widthwrap around the axis, v = 0.5 - height
// along it in units of "size".
void zarnMeshUVMap::mapCylindrical() {
  const UVMapAxis a = uvMapAxis(axis);
  mapWrapping([&](const Vec3& d) {
    float theta = 0, h = 0;
    switch (a) {
      case UVAxisX:
        theta = -pmath::atan2(d.z, -d.y);
        h = d.x / size.x;
        break;
      case UVAxisY:
        theta = -pmath::atan2(-d.x, d.z);
        h = d.y / size.y;
        break;
      case UVAxisZ:
        theta = -pmath::atan2(-d.x, -d.y);
        h = d.z / size.z;
        break;
    }
    const float u = (theta + kMeshPi) * kInverseTwoPi * widthWrap;
    return MeshTexCoord{u, 0.5f - h};
  });
}

// Longitude and latitude about the axis; b is the coordinate along it.
// The poles get u = 0 and v = the latitude angle itself (then clamped).
void zarnMeshUVMap::mapSpherical() {
  const UVMapAxis a = uvMapAxis(axis);
  mapWrapping([&](const Vec3& d) {
    float pa = 0, pb = 0, pe = 0;
    switch (a) {
      case UVAxisX: pa = -d.z; pb = d.x; pe = -d.y; break;
      case UVAxisY: pa = d.x; pb = d.y; pe = d.z; break;
      case UVAxisZ: pa = d.x; pb = d.z; pe = -d.y; break;
    }
    float u, v;
    if (pa == 0.0f && pe == 0.0f) {
      u = 0.0f;
      v = pb == 0.0f ? 0.0f : pb > 0.0f ? kMeshHalfPi : -kMeshHalfPi;
    } else {
      u = pmath::atan2(pa, -pe) / kMeshTwoPi + 0.5f;
      v = 0.5f - pmath::atan2(pb, std::sqrt(pa * pa + pe * pe)) / kMeshPi;
    }
    if (u > 1.0f) u = 1.0f;
    if (v > 1.0f) v = 1.0f;
    return MeshTexCoord{u * widthWrap, v * heightWrap};
  });
}

// A face straddling the wrap-around has corners near u = 0 and near
// u = widthwrap: its low corners get private copies shifted up one turn.
// Only the first three corners decide what "high" is.
void zarnMeshUVMap::fixSeam(int32_t* corners) {
  const float highest = std::max({vertices[corners[0]].uv.u, vertices[corners[1]].uv.u,
                                  vertices[corners[2]].uv.u});
  const int n = cornersPerFace();
  for (int k = 0; k < n; ++k) {
    if (highest - vertices[corners[k]].uv.u > kSeamThreshold) {
      corners[k] = duplicateVertex(corners[k]);
      vertices[corners[k]].uv.u += widthWrap;
    }
  }
}

// Each corner gets a private vertex whose direction from the object
// origin is projected onto the plane across the face's dominant axis;
// "center" and "size" act in texture space here.
void zarnMeshUVMap::mapBox() {
  const int n = cornersPerFace();
  for (int f = 0; f < faceCount; ++f) {
    int32_t* corners = faceCorners(f);
    const Vec3& p0 = vertices[corners[0]].position;
    Vec3 e1, e2, normal;
    sub(e1, p0, vertices[corners[1]].position);
    sub(e2, p0, vertices[corners[2]].position);
    cross(normal, e1, e2);
    normalizeOrZero(normal, normal);
    // Signed components, ties to the earlier axis.
    UVMapAxis dominant;
    if (normal.y > normal.x) {
      dominant = normal.z > normal.y ? UVAxisZ : UVAxisY;
    } else {
      dominant = normal.z > normal.x ? UVAxisZ : UVAxisX;
    }
    for (int k = 0; k < n; ++k) {
      corners[k] = duplicateVertex(corners[k]);
      MeshVertex& vertex = vertices[corners[k]];
      Vec3 p, q;
      normalizeOrZero(p, vertex.position);
      switch (dominant) {
        case UVAxisX: set(q, p.z, p.y, 0); break;
        case UVAxisY: set(q, p.x, p.z, 0); break;
        case UVAxisZ: set(q, p.x, p.y, 0); break;
      }
      normalizeOrZero(q, q);
      vertex.uv = {center.x + size.x * q.x, center.y + size.y * q.y};
    }
  }
}

// Corners 0..3 get (0, 0), (1, 0), (1, 1), (0, 1); a vertex shared by
// several faces keeps the value of the last one.
void zarnMeshUVMap::mapFixedCorners() {
  static constexpr MeshTexCoord kCorner[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int n = cornersPerFace();
  for (int f = 0; f < faceCount; ++f) {
    const int32_t* corners = faceCorners(f);
    for (int k = 0; k < n; ++k) vertices[corners[k]].uv = kCorner[k];
  }
}
