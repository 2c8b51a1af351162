// dump_meshes.h: the "meshes" subcommand of ormel-dump.
//
// After the show's start-up, writes every mesh in the registry as
// DIR/NAME.obj (mesh/mesh_obj.h), oldest registration first, and prints
// "NAME V vertices F faces" for each. A name registered more than once
// keeps NAME.obj for the newest mesh, the one a lookup finds; the older,
// hidden ones follow as NAME-2.obj, NAME-3.obj and so on, newest first.
#pragma once

#include <string>

// Returns the process exit status: 0 on success, 1 when the start-up could
// not run, 2 when a file cannot be written (the reason goes to standard
// error).
int dumpMeshes(const std::string& directory);
