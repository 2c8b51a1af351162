// node.cpp: lists, parameter lookup, lazy evaluation and the update
// traversal of zarnBase.
#include "engine/node.h"

#include "platform/api/gl_api.h"

#include <cstring>

#include "engine/node_arena.h"
#include "engine/variable.h"

zarnBase::zarnBase() : zarnBase(NodeKindPlain, 0) {}

zarnBase::zarnBase(int32_t kind, int32_t form) : kind(kind), form(form) {}

int zarnBase::update(float time, float delta) {
  updateParameters(time, delta);
  // A child's update may add inputs to this node, so the count is read
  // again before every step.
  for (int i = 0; i < inputCount(); ++i) {
    zarnBase* child = inputAt(i);
    // Attribute state a child changes, such as a disabled light or a new colour, is restored
    // before its next sibling runs. Matrices are not covered by this push.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    child->update(time, delta);
    glPopAttrib();
  }
  return inputCount();
}

void zarnBase::getClassName(char* buffer, int length) {
  copyClassName("zarnBase", buffer, length);
}

void zarnBase::copyClassName(const char* name, char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  std::strncpy(buffer, name, static_cast<std::size_t>(length));
}

void zarnBase::unlink() {
  // prevLink addresses whichever pointer leads here, either the list's head field or the preceding
  // node's next, so removing the first node needs no special case.
  if (prevLink != nullptr) {
    *prevLink = next;
    if (next != nullptr) next->prevLink = prevLink;
  }
  next = nullptr;
  prevLink = nullptr;
  owner = nullptr;
}

void zarnBase::linkAtHead(zarnBase** head) {
  // Must come before *head is read. If this node is already at the front, *head would be the node
  // itself and its next would then point back at it.
  unlink();
  next = *head;
  if (next != nullptr) next->prevLink = &next;
  prevLink = head;
  *head = this;
}

void zarnBase::addInput(zarnBase* child) {
  child->linkAtHead(&inputs);
  // Set after linking, because linkAtHead goes through unlink, which clears owner.
  child->owner = this;
}

zarnBase* zarnBase::inputAt(int index) const {
  if (index < 0) return nullptr;
  zarnBase* node = inputs;
  for (; node != nullptr && index > 0; --index) node = node->next;
  return node;
}

int zarnBase::inputCount() const {
  int count = 0;
  for (zarnBase* node = inputs; node != nullptr; node = node->next) ++count;
  return count;
}

zarnBase* zarnBase::root() {
  zarnBase* node = this;
  while (node->owner != nullptr) node = node->owner;
  return node;
}

Variable* zarnBase::addParameter(Variable* param, const char* name) {
  param->linkAtHead(&parameters);
  param->owner = this;
  param->name = copyString(name);
  return param;
}

Variable* zarnBase::findParameter(const char* name) const {
  for (zarnBase* node = parameters; node != nullptr; node = node->next) {
    auto* param = static_cast<Variable*>(node);
    if (namesEqual(param->name.get(), name)) return param;
  }
  return nullptr;
}

Variable* zarnBase::replaceParameter(Variable* param, const char* name) {
  Variable* displaced = findParameter(name);
  // Re-adding the parameter that is already there only renews its place.
  if (displaced != nullptr && displaced != param) {
    // Taken out first, so the parameter list no longer leads to the node when it is released.
    displaced->unlink();
    releaseNode(displaced);
  }
  return addParameter(param, name);
}

int zarnBase::intParameter(const char* name) const {
  Variable* variable = findParameter(name);
  return variable != nullptr ? variable->getInt() : 0;
}

float zarnBase::floatParameter(const char* name) const {
  Variable* variable = findParameter(name);
  return variable != nullptr ? variable->getFloat() : 0.0f;
}

Vec3 zarnBase::vectorParameter(const char* name) const {
  Variable* variable = findParameter(name);
  const Vec3* value = variable != nullptr ? variable->getVector() : nullptr;
  return value != nullptr ? *value : Vec3{0.0f, 0.0f, 0.0f};
}

Color4 zarnBase::colorParameter(const char* name) const {
  Color4 colour{0.0f, 0.0f, 0.0f, 0.0f};
  if (Variable* variable = findParameter(name)) variable->getColor(&colour);
  return colour;
}

void zarnBase::updateParameters(float time, float delta) {
  for (zarnBase* node = parameters; node != nullptr; node = node->next) {
    node->update(time, delta);
  }
}

// Works by recursion from the output node: for a chain of box, unique and UV map, evaluating the
// map first evaluates unique, which first generates the box. Inputs are visited even when this
// node is already evaluated, so a mesh further up with alwaysReevaluate set still recomputes; this
// node repeats its own step only if its own flag is set.
void zarnBase::evaluate() {
  const int n = inputCount();
  if (kind == NodeKindTexture) {
    if (!evaluated) prepareResult();
    if (form == FormGenerator) {
      if (!evaluated) generate();
    } else if (form == FormCombiner && n >= 2) {
      // Inputs are linked at the head, so after addInput(a) and addInput(b) the call is combine(b,
      // a).
      zarnBase* first = inputAt(0);
      zarnBase* second = inputAt(1);
      first->evaluate();
      second->evaluate();
      if (!evaluated) combine(first, second);
    } else if (form == FormFilter && n >= 1) {
      zarnBase* input = inputAt(0);
      input->evaluate();
      if (!evaluated) apply(input);
    }
    // Holds until something sets evaluated back to 0; adding an input does not.
    evaluated = 1;
  } else if (kind == NodeKindMesh) {
    if (form == FormGenerator) {
      if (!evaluated || alwaysReevaluate) generate();
    } else if (form == FormModifier && n >= 1) {
      zarnBase* input = inputAt(0);
      input->evaluate();
      if (!evaluated || alwaysReevaluate) apply(input);
    }
    evaluated = 1;
  }
}

std::unique_ptr<char[]> copyString(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  auto copy = std::make_unique<char[]>(size);
  std::memcpy(copy.get(), text, size);
  return copy;
}

bool namesEqual(const char* a, const char* b) {
  // Null matches nothing, not even another null, so a parameter without a name is not found by any
  // lookup.
  if (a == nullptr || b == nullptr) return false;
  auto lower = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  };
  for (;; ++a, ++b) {
    if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) {
      return false;
    }
    // The characters are known to match here, so testing one string for its end covers both.
    // "cube" against "Cubes" has already returned false at the terminator versus 's', before
    // either pointer runs past its end.
    if (*a == '\0') return true;
  }
}
