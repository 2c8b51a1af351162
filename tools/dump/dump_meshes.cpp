#include "dump_meshes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "dump_status.h"
#include "engine/registry.h"
#include "mesh/mesh.h"
#include "mesh/mesh_obj.h"
#include "replacing_file.h"
#include "startup.h"

namespace {

struct RegisteredMesh {
  std::string fileName;
  Mesh* mesh;
};

// Registry names ignore case, so the numbering of hidden names does too.
std::string foldCase(const char* name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Newest first, as the registry keeps them, numbering the hidden names;
// then turned round into registration order.
std::vector<RegisteredMesh> registeredMeshes() {
  std::vector<RegisteredMesh> meshes;
  std::map<std::string, int> seen;
  gRegistry.forEach([&](zarnBase* node) {
    if (node->kind != NodeKindMesh || !node->registryName) return;
    const int count = ++seen[foldCase(node->registryName.get())];
    std::string fileName = node->registryName.get();
    if (count > 1) {
      fileName += '-';
      fileName += std::to_string(count);
    }
    meshes.push_back({fileName, static_cast<Mesh*>(node)});
  });
  std::reverse(meshes.begin(), meshes.end());
  return meshes;
}

}  // namespace

int dumpMeshes(const std::string& directory) {
  if (!runStartup()) return kExitFailure;
  for (const RegisteredMesh& entry : registeredMeshes()) {
    entry.mesh->evaluate();  // in case no scene of the show uses it
    const std::string path = directory + "/" + entry.fileName + ".obj";
    const std::string text = meshObjText(*entry.mesh);
    std::string why;
    if (!replaceFile(path, text.data(), text.size(), &why)) {
      std::fprintf(stderr, "ormel-dump: cannot write %s\n", why.c_str());
      return kExitBadArgument;
    }
    std::printf("%s %d vertices %d faces\n", entry.fileName.c_str(), entry.mesh->vertexCount,
                entry.mesh->faceCount);
  }
  return kExitSuccess;
}
