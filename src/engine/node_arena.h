// node_arena.h: who owns the nodes.
//
// Nodes built while start-up runs live until the process ends. Every
// subsystem creates them with newNode instead of a bare new; the arena
// keeps them and releases them all when the process exits, so ownership is
// visible in the code and leak checkers see nothing left over.
//
//     auto* cube = newNode<zarnMeshGenCube>();
//     addParameter(newNode<zarnRTIVarFloat>(), "size")->setFloat(1.0f);
//
// Nodes that are global objects are not arena-owned; they end with the
// program's static objects. replaceParameter releases the variable it
// displaces early through releaseNode.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "engine/node.h"

// Hands node to the arena, which deletes it at process exit.
void adoptNode(zarnBase* node);

// Deletes node now if the arena owns it; leaves other nodes (globals,
// locals) alone. Nothing may use the node afterwards.
void releaseNode(zarnBase* node);

// Number of nodes the arena currently owns.
std::size_t arenaNodeCount();

template <class T, class... Args>
T* newNode(Args&&... args) {
  static_assert(std::is_base_of_v<zarnBase, T>, "the arena holds nodes");
  T* node = new T(std::forward<Args>(args)...);
  adoptNode(node);
  return node;
}
