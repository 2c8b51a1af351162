// mesh_display.cpp: immediate-mode drawing of a mesh operator's mesh.
#include "scene/mesh_display.h"

#include "platform/api/gl_api.h"

#include "mesh/mesh.h"

namespace {

// Environment mapping through the normal: the x and y of a unit normal,
// moved from -1..1 into 0..1, address a sphere-like picture of the
// surroundings.
void writeEnvironmentCoords(Mesh& mesh) {
  for (int i = 0; i < mesh.vertexCount; ++i) {
    MeshVertex& v = mesh.vertices[i];
    v.uv.u = (v.normal.x + 1.0f) * 0.5f;
    v.uv.v = (v.normal.y + 1.0f) * 0.5f;
  }
}

void drawFaces(const Mesh& mesh, const zarnScene& root) {
  GLenum primitive;
  if (mesh.faceKind == FaceQuads) {
    primitive = GL_QUADS;
  } else if (mesh.faceKind == FaceTriangles) {
    primitive = GL_TRIANGLES;
  } else {
    return;
  }
  const int corners = mesh.cornersPerFace();
  glBegin(primitive);
  for (int f = 0; f < mesh.faceCount; ++f) {
    // The display's contract: the attributes sent follow the render mode
    // as it stands at each face.
    const int mode = root.renderMode & (RenderTexCoords | RenderNormals);
    const int32_t* face = mesh.faceCorners(f);
    for (int k = 0; k < corners; ++k) {
      const MeshVertex& v = mesh.vertices[face[k]];
      if (mode & RenderTexCoords) glTexCoord2fv(&v.uv.u);
      if (mode & RenderNormals) glNormal3fv(&v.normal.x);
      glVertex3fv(&v.position.x);
    }
  }
  glEnd();
}

}  // namespace

zarnSceneMeshDisplay::zarnSceneMeshDisplay() : zarnScene(SceneTypeMeshDisplay) {}

int zarnSceneMeshDisplay::update(float time, float delta) {
  zarnBase* source = owner != nullptr ? owner->resolved() : nullptr;
  if (source != nullptr && source->kind == NodeKindMesh) {
    Mesh& mesh = *static_cast<Mesh*>(source);
    const zarnScene& r = *sceneRoot();
    if (r.renderMode & (RenderNormals | RenderEnvMap)) mesh.computeNormals();
    if (r.renderMode & RenderEnvMap) writeEnvironmentCoords(mesh);
    drawFaces(mesh, r);
  }
  return zarnScene::update(time, delta);
}

void zarnSceneMeshDisplay::getClassName(char* buffer, int length) {
  copyClassName("zarnSceneMeshDisplay", buffer, length);
}
