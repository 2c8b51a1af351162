/*
 * Gives faces new vertices, either one per corner or by splitting quads into four. Both modifiers
 * refresh their parameters, then leave their mesh alone if the input is not a Mesh. Subdivision
 * chains subdivideStep, which reads one mesh while resizing and filling another, so the two must
 * be different objects.
 */
#include "mesh/mesh_topology.h"

#include "engine/node_arena.h"
#include "engine/variable.h"
#include "mesh/mesh_generators.h"

namespace {

// Guards the unchecked vertex reads of the split; a quad mesh without faces passes.
bool isQuadMeshOverOwnVertices(const Mesh& mesh) {
  if (mesh.faceKind != FaceQuads) return false;
  for (int32_t corner : mesh.faceIndices) {
    if (corner < 0 || corner >= mesh.vertexCount) return false;
  }
  return true;
}

}  // namespace

void zarnMeshUnique::apply(zarnBase* input) {
  updateParameters(0, 0);
  auto* source = dynamic_cast<Mesh*>(input);
  if (source == nullptr) return;
  // Only an empty node takes the input's mesh; a filled one goes on from its own.
  if (isEmpty()) copyFrom(*source);
  for (int32_t& corner : faceIndices) corner = duplicateVertex(corner);
}

void zarnMeshUnique::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshUnique", buffer, length);
}

zarnMeshSubdivide::zarnMeshSubdivide() {
  addParameter(newNode<zarnRTIVarInt>(), "iterations")->setInt(1);
}

void zarnMeshSubdivide::apply(zarnBase* input) {
  updateParameters(0, 0);
  iterations = intParameter("iterations");
  auto* source = dynamic_cast<Mesh*>(input);
  if (source == nullptr) return;
  if (iterations < 2) {
    subdivideStep(*source, *this);
    return;
  }
  // Each step needs only the previous one, so two scratch meshes take
  // turns; the last step's result is copied into this node.
  MeshModifier scratch[2];
  subdivideStep(*source, scratch[0]);
  for (int step = 1; step < iterations; ++step) {
    subdivideStep(scratch[(step - 1) % 2], scratch[step % 2]);
  }
  // Step s writes scratch[s % 2]: three iterations fill 0, 1, 0, and the result is in (3 - 1) % 2
  // = 0.
  copyFrom(scratch[(iterations - 1) % 2]);
}

void zarnMeshSubdivide::getClassName(char* buffer, int length) {
  copyClassName("zarnMeshSubdivide", buffer, length);
}

void subdivideStep(Mesh& in, Mesh& out) {
  if (!isQuadMeshOverOwnVertices(in)) {
    out.copyFrom(in);
    return;
  }
  // Must precede reading edgeCount and the findEdge calls below.
  in.buildEdges();
  const int V = in.vertexCount, E = in.edgeCount, F = in.faceCount;
  out.setFaceCount(4 * F, FaceQuads);
  // A cube with 8 vertices, 12 edges and 6 faces becomes 26 vertices and 24 quads.
  out.setVertexCount(V + E + F);

  for (int i = 0; i < V; ++i) out.vertices[i].position = in.vertices[i].position;
  for (int e = 0; e < E; ++e) {
    Vec3& mid = out.vertices[V + e].position;
    add(mid, in.vertices[in.edges[e].a].position, in.vertices[in.edges[e].b].position);
    scale(mid, mid, 0.5f);
  }
  for (int f = 0; f < F; ++f) {
    const int32_t* c = in.faceCorners(f);
    Vec3& centre = out.vertices[V + E + f].position;
    add(centre, in.vertices[c[0]].position, in.vertices[c[1]].position);
    add(centre, centre, in.vertices[c[2]].position);
    add(centre, centre, in.vertices[c[3]].position);
    scale(centre, centre, 0.25f);
  }
  for (int f = 0; f < F; ++f) {
    const int32_t* c = in.faceCorners(f);
    for (int k = 0; k < 4; ++k) {
      const int32_t corner = c[k];
      const int leaving = in.findEdge(corner, c[(k + 1) % 4]);
      const int arriving = in.findEdge(c[(k + 3) % 4], corner);
      // Going corner, next midpoint, centre, previous midpoint keeps the parent's winding.
      out.setQuad(4 * f + k, corner, V + leaving, V + E + f, V + arriving);
    }
  }
  // Intermediate steps draw too: three iterations on a cube colour 24 + 96 + 384 faces, 1512
  // draws.
  colorFacesRandomly(out);
}
