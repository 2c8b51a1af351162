// node_arena.cpp: the owner of every node created with newNode.
#include "engine/node_arena.h"

#include <algorithm>
#include <vector>

namespace {

// Deletes its nodes when static objects are destroyed at process exit.
// Node destructors only free what the node itself owns (names, buffers),
// never the nodes it links to, so the order does not matter.
class NodeArena {
 public:
  ~NodeArena() {
    for (zarnBase* node : nodes) delete node;
  }
  std::vector<zarnBase*> nodes;
};

// Constructed on first use, so global nodes may create their parameters
// from their constructors whatever the order of static construction.
NodeArena& arena() {
  static NodeArena instance;
  return instance;
}

}  // namespace

void adoptNode(zarnBase* node) { arena().nodes.push_back(node); }

void releaseNode(zarnBase* node) {
  std::vector<zarnBase*>& nodes = arena().nodes;
  // Displaced parameters were usually created recently: search from the back.
  auto found = std::find(nodes.rbegin(), nodes.rend(), node);
  if (found == nodes.rend()) return;
  nodes.erase(std::next(found).base());
  delete node;
}

std::size_t arenaNodeCount() { return arena().nodes.size(); }
