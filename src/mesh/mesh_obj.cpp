/*
 * Builds the whole OBJ text in memory, then writes it out in binary mode with one call, so the
 * file holds exactly the bytes of the string.
 */
#include "mesh/mesh_obj.h"

#include <cstdio>

namespace {

const char* kindName(int32_t kind) {
  switch (kind) {
    case FaceQuads: return "quads";
    case FaceTriangles: return "triangles";
    default: return "none";
  }
}

}  // namespace

std::string meshObjText(const Mesh& mesh) {
  std::string out;
  char line[128];
  std::snprintf(line, sizeof line, "# vertices %d faces %d kind %s\n", mesh.vertexCount,
                mesh.faceCount, kindName(mesh.faceKind));
  out += line;
  for (int i = 0; i < mesh.vertexCount; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\nvt %.9g %.9g\n", v.position.x,
                  v.position.y, v.position.z, v.uv.u, v.uv.v);
    out += line;
  }
  const int n = mesh.cornersPerFace();
  // A face kind without corners gives no face lines, whatever the face count.
  for (int f = 0; n > 0 && f < mesh.faceCount; ++f) {
    const int32_t* corners = mesh.faceCorners(f);
    out += 'f';
    for (int k = 0; k < n; ++k) {
      // Each vertex wrote one v and one vt, so one index serves both; corner 0 becomes 1/1.
      std::snprintf(line, sizeof line, " %d/%d", corners[k] + 1, corners[k] + 1);
      out += line;
    }
    out += '\n';
  }
  return out;
}

bool writeMeshObj(const Mesh& mesh, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const std::string text = meshObjText(mesh);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose runs first, so the file is closed even after a short write, and an error while flushing
  // also gives false.
  return std::fclose(file) == 0 && written;
}
