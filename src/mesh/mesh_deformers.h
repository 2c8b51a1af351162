// mesh_deformers.h: modifiers that move vertices and keep the topology.
//
// In an operator graph a deformer runs once, from its input:
//
//     auto* rough = newNode<zarnMeshNoise>();
//     rough->findParameter("scale")->setVector(1.1f, 1.0f, 1.1f);
//     rough->addInput(pillar);
//
// In a scene tree, placed under a mesh (usually a registry reference), it
// recomputes its own mesh from that mesh in every update, before its
// children draw it, so animated parameters animate the shape:
//
//     auto* pull = newNode<zarnMeshMagnet>();
//     reference->addInput(pull);
//     pull->addInput(newNode<zarnSceneMeshDisplay>());
//
// The first deformation copies the source; later ones rewrite only the
// positions, vertex i from source vertex i. Faces, texture coordinates and
// colours stay those of the first copy. A degenerate source or parameter
// that the formula would divide by (a zero bounding-box diagonal, no
// extent along y for the bend, a zero skew vector or bend axis, no texture
// for the UV distort) gives the source positions unchanged.
#pragma once

#include "mesh/mesh.h"

class Texture;

class MeshDeformer : public MeshModifier {
 public:
  // updateParameters at time 0, then deform from input.
  void apply(zarnBase* input) override;
  // Deforms from the owner (resolved through a reference) when it is a
  // mesh, then the base traversal: parameters, then children. Parameter
  // values therefore act one frame late, as in every scene node.
  int update(float time, float delta) override;

  // Copies source when this mesh is empty, reads the parameters and
  // rewrites the positions of the vertices that both meshes have.
  void deform(Mesh& source);

 protected:
  virtual void readParameters() = 0;
  // Writes the positions of vertices 0 .. count - 1 from source.
  virtual void move(Mesh& source, int count) = 0;
  void keepSourcePositions(const Mesh& source, int count);
};

// Pulls vertices toward "position" (pushes them away for a negative
// "power"). With size the source's bounding-box diagonal, a vertex at
// distance r has t = r * distfac / size and moves the fraction
// 1 - t^(1/power) of the way to "position" while t < 1; farther vertices
// stay. A vertex exactly at "position" stays there whatever the power.
// "position" (0, 0, 0), "power" 0, "distfac" 0.
class zarnMeshMagnet : public MeshDeformer {
 public:
  zarnMeshMagnet();
  void getClassName(char* buffer, int length) override;

  Vec3 position{0, 0, 0};
  float power = 0, distFactor = 0;

 protected:
  void readParameters() override;
  void move(Mesh& source, int count) override;
};

// Shears along the horizontal direction (cos a, 0, sin a) by an amount
// growing linearly along "vector" from the source's lowest point: power1
// at the bottom, plus (power2 - power1) per bounding-box diagonal.
// "vector" (0, 1, 0), "power1" 0, "power2" 0, "direction" 0 degrees.
class zarnMeshSkew : public MeshDeformer {
 public:
  zarnMeshSkew();
  void getClassName(char* buffer, int length) override;

  Vec3 vector{0, 0, 0};
  float power1 = 0, power2 = 0, direction = 0;

 protected:
  void readParameters() override;
  void move(Mesh& source, int count) override;
};

// Bends about the line through "gizmo" along "axis". At axial parameter t
// (in multiples of the axis) the angles are t * amount / H and
// t * direction / H, H being the source's extent along y; the offset from
// the axis turns by the full angles, the axis point by half of them.
// "axis" (0, 1, 0), "gizmo" (0, 0, 0), "amount" 0, "direction" 0 degrees.
class zarnMeshBend : public MeshDeformer {
 public:
  zarnMeshBend();
  void getClassName(char* buffer, int length) override;

  Vec3 axis{0, 0, 0}, gizmo{0, 0, 0};
  float amount = 0, direction = 0;

 protected:
  void readParameters() override;
  void move(Mesh& source, int count) override;
};

// Moves every vertex by (d3 sx, d2 sy, d1 sz) from three draws of the
// shared random stream, which restarts from "seed" at every deformation.
// "scale" (0, 0, 0), "seed" 0.
class zarnMeshNoise : public MeshDeformer {
 public:
  zarnMeshNoise();
  void getClassName(char* buffer, int length) override;

  Vec3 scale{0, 0, 0};
  float seed = 0;

 protected:
  void readParameters() override;
  void move(Mesh& source, int count) override;
};

// Displaces every vertex along its normal (of this deformer's current
// mesh) by "power" times the mean of red, green and blue of `texture` at
// the source vertex's texture coordinate; coordinates wrap every 1.0 over
// the first 256 x 256 pixels. "power" 1.0.
class zarnMeshUVDistort : public MeshDeformer {
 public:
  zarnMeshUVDistort();
  void getClassName(char* buffer, int length) override;

  // Set by the builder before the first deformation; not a parameter.
  Texture* texture = nullptr;
  float power = 0;

 protected:
  void readParameters() override;
  void move(Mesh& source, int count) override;
};
