// registry.h: the one global list of named nodes.
//
// Content built in one place is used in another by name. find returns the
// registered node itself, evaluated; instance returns a fresh reference
// node that stands for it, to be placed under any number of scene
// branches while the registered node keeps its own single list position.
//
//     gRegistry.add(cubeGraph, "cube");
//     branch->addInput(gRegistry.instance("cube")); // mesh computed once
//     auto* cloud = static_cast<Texture*>(gRegistry.find("uvdistcloud"));
//
// Names ignore ASCII case and need not be unique: the newest registration
// of a name hides the older ones. Nothing is ever removed. The registry
// chains its nodes through registryNext, not through the input/parameter
// links, so registering a node that is an input of another (the big
// scene's "difdist" feeds "difadd") leaves that input list intact.
#pragma once

#include "engine/node.h"

class NodeRegistry {
 public:
  constexpr NodeRegistry() = default;
  NodeRegistry(const NodeRegistry&) = delete;
  NodeRegistry& operator=(const NodeRegistry&) = delete;

  // Stores a copy of name in node->registryName and links the node at the
  // head of the registry. A node registered again is moved to the head
  // under its new name. Does not evaluate it.
  void add(zarnBase* node, const char* name);

  // The newest node registered under name, evaluated first if it was not
  // yet; null when nobody registered the name.
  zarnBase* find(const char* name);

  // Like find, but returns a new arena-owned reference node (kind 8,
  // linkMode 2, target = the found node, targetName = a copy of its name)
  // that stands in no list; null when nobody registered the name.
  zarnBase* instance(const char* name);

  // Visits every registered node, newest first (the lookup order),
  // including nodes hidden by a newer one of the same name.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (zarnBase* node = head; node != nullptr; node = node->registryNext) {
      visit(node);
    }
  }

  zarnBase* head = nullptr;
};

// Constant-initialised, so it is usable from any static constructor.
extern NodeRegistry gRegistry;
