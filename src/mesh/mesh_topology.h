// mesh_topology.h: modifiers that change which vertices the faces use.
//
//     auto* fine = newNode<zarnMeshSubdivide>();
//     fine->findParameter("iterations")->setInt(3);
//     fine->addInput(box);
//     fine->evaluate();          // 386 vertices, 384 quads
//
// Both run once, when their operator graph is first evaluated.
#pragma once

#include "mesh/mesh.h"

// Gives every face corner a vertex of its own (flat shading, per-face
// texture coordinates). Corner k of face f then uses vertex
// V + f * n + k, V being the input's vertex count; the first V vertices
// stay behind unreferenced. Run again on its own mesh, it duplicates every
// corner again.
class zarnMeshUnique : public MeshModifier {
 public:
  zarnMeshUnique() = default;
  void apply(zarnBase* input) override;
  void getClassName(char* buffer, int length) override;
};

// Splits every quad into four, "iterations" times (one step for any value
// below 2); default 1. The shape does not change, only the resolution.
class zarnMeshSubdivide : public MeshModifier {
 public:
  zarnMeshSubdivide();
  void apply(zarnBase* input) override;
  void getClassName(char* buffer, int length) override;

  int iterations = 0;
};

// One subdivision step from the quad mesh in into out: the vertices of in
// (positions only), then the midpoint of every edge of in (edge-list
// order), then the centre of every face. Face f of in becomes faces
// 4f .. 4f + 3, face 4f + k being (corner k, midpoint of the edge leaving
// it, face centre, midpoint of the edge arriving at it), each with a
// random colour from the shared stream. Builds the edge list of in.
// A mesh that is not made of quads over its own vertices has no such
// split: out becomes a plain copy of it.
void subdivideStep(Mesh& in, Mesh& out);
