// mesh_obj.h: a mesh as Wavefront OBJ text, for inspecting content.
//
//     writeMeshObj(*static_cast<Mesh*>(gRegistry.find("lake")), "lake.obj");
//
// The first line is "# vertices V faces F kind quads|triangles"; then one
// "v x y z" and one "vt u v" line per vertex in vertex order (all numbers
// "%.9g", enough to give the floats back exactly), then one
// "f a/a b/b ..." line per face with 1-based indices. Unreferenced
// vertices are listed too, so indices match the mesh's own.
#pragma once

#include <string>

#include "mesh/mesh.h"

std::string meshObjText(const Mesh& mesh);

// False when the file cannot be written completely.
bool writeMeshObj(const Mesh& mesh, const char* path);
