// mesh_generators.h: the four primitive shapes every mesh starts from.
//
//     auto* box = newNode<zarnMeshGenCube>();
//     box->findParameter("width")->setFloat(0.8f);
//     box->evaluate();                 // generate() reads the parameters
//
// generate() updates the parameters at time 0, reads them and rewrites the
// whole mesh. Faces wind counter-clockwise seen from outside. No generator
// writes normals or texture coordinates (computeNormals and the UV
// modifiers do). Cylinder and sphere colour their faces with three draws
// of the shared random stream per face, so building one shifts every
// later user of the stream.
#pragma once

#include "mesh/mesh.h"

// One quad facing "normal", spanning "length" along x and "width" along z
// scaled by the normalised complement of the normal.
// "width" 1.0, "length" 1.0, "normal" (0, 1, 0).
class zarnMeshGenPlane : public MeshGenerator {
 public:
  zarnMeshGenPlane();
  void generate() override;
  void getClassName(char* buffer, int length) override;

  float width = 0, planeLength = 0;
  Vec3 normal{0, 0, 0};
};

// A box spanning +-width in x, +-length in y and +-height in z; six quads.
// "width" 1.0, "height" 1.0, "length" 1.0.
class zarnMeshGenCube : public MeshGenerator {
 public:
  zarnMeshGenCube();
  void generate() override;
  void getClassName(char* buffer, int length) override;

  float width = 0, height = 0, boxLength = 0;
};

// A closed cylinder standing on y = 0, "segments" + 1 rings of "slices"
// vertices, caps as fans without a centre vertex; triangles.
// "radius" 1.0, "height" 2.0, "slices" 8, "segments" 5. Fewer than two
// slices or less than one segment give an empty mesh.
class zarnMeshGenCylinder : public MeshGenerator {
 public:
  zarnMeshGenCylinder();
  void generate() override;
  void getClassName(char* buffer, int length) override;

  float radius = 0, height = 0;
  int slices = 0, segments = 0;
};

// A UV sphere around the origin: the two poles (vertices 0 and 1), then
// "segments" - 1 rings per slice, slice by slice; triangles.
// "radius" 1.0, "segments" 8, "slices" 8. Fewer than one segment or slice
// give an empty mesh.
class zarnMeshGenSphere : public MeshGenerator {
 public:
  zarnMeshGenSphere();
  void generate() override;
  void getClassName(char* buffer, int length) override;

  float radius = 0;
  int segments = 0, slices = 0;
};

// Colours every face (d3, d2, d1, 1) from three draws d1, d2, d3 of the
// shared random stream, face by face.
void colorFacesRandomly(Mesh& mesh);
