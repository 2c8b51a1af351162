// registry.cpp: registration and lookup by name.
#include "engine/registry.h"

#include "engine/node_arena.h"

NodeRegistry gRegistry;

namespace {

// The newest node registered under name, or null.
zarnBase* lookUp(zarnBase* head, const char* name) {
  for (zarnBase* node = head; node != nullptr; node = node->registryNext) {
    if (namesEqual(node->registryName.get(), name)) return node;
  }
  return nullptr;
}

}  // namespace

void NodeRegistry::add(zarnBase* node, const char* name) {
  // A node registered twice would otherwise point at itself; move it.
  if (node->registryName != nullptr) {
    for (zarnBase** link = &head; *link != nullptr; link = &(*link)->registryNext) {
      if (*link == node) {
        *link = node->registryNext;
        break;
      }
    }
  }
  node->registryName = copyString(name);
  node->registryNext = head;
  head = node;
}

zarnBase* NodeRegistry::find(const char* name) {
  zarnBase* node = lookUp(head, name);
  if (node != nullptr && !node->evaluated) node->evaluate();
  return node;
}

zarnBase* NodeRegistry::instance(const char* name) {
  zarnBase* node = find(name);
  if (node == nullptr) return nullptr;
  zarnBase* reference = newNode<zarnBase>();
  reference->target = node;
  reference->linkMode = LinkReference;
  reference->targetName = copyString(node->registryName.get());
  return reference;
}
