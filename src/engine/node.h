// node.h: zarnBase, the skeleton every engine object shares.
//
// Texture operators, mesh operators, scene nodes, parameter variables and
// the reference nodes of the registry are all nodes. A node has
//   - an identity: `kind` (NodeKind) and `form` (OperatorForm for
//     operators, a type code of their own for scene nodes and variables);
//   - an input list (operator inputs, scene children) and a parameter list
//     (named variables), both intrusive, doubly linked, newest at the head;
//   - lazy evaluation of operator graphs and the per-frame update traversal.
//
//     auto* blur = newNode<TextureBlur>();       // see engine/node_arena.h
//     blur->addInput(noise);                     // noise becomes input 0
//     blur->findParameter("radius")->setInt(4);  // names ignore case
//     blur->evaluate();                          // noise first, then blur
//
// One pair of links (next, prevLink) per node: a node stands in at most one
// input or parameter list at a time; linking a node that already stands in
// one moves it. The registry chains its nodes through a link of its own
// (registryNext), so a registered node may also be an input elsewhere.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/vec_math.h"

class Variable;

// What a node produces; kept in zarnBase::kind.
enum NodeKind : int32_t {
  NodeKindTexture = 1,   // texture operator, output is a texture buffer
  NodeKindMesh = 2,      // mesh operator, output is a mesh
  NodeKindScene = 4,     // scene node, updated and drawn every frame
  NodeKindPlain = 8,     // default-constructed node; reference nodes
  NodeKindVariable = 16, // parameter variable
};

// How an operator computes; kept in zarnBase::form for kinds 1 and 2.
enum OperatorForm : int32_t {
  FormGenerator = 1, // generate(), no inputs; textures and meshes
  FormCombiner = 2,  // combine(input 0, input 1); textures only
  FormFilter = 3,    // apply(input 0); textures only
  FormModifier = 4,  // apply(input 0); meshes only
};

// linkMode values.
enum LinkMode : int32_t {
  LinkSelf = 1,      // the node stands for itself
  LinkReference = 2, // the node stands for `target`
};

class zarnBase {
 public:
  zarnBase();                        // kind 8 (plain), form 0
  zarnBase(int32_t kind, int32_t form);
  virtual ~zarnBase() = default;     // lets the node arena release nodes
  zarnBase(const zarnBase&) = delete;
  zarnBase& operator=(const zarnBase&) = delete;

  // Operations that operators override; the base versions do nothing.
  virtual void generate() {}
  virtual void combine(zarnBase* /*first*/, zarnBase* /*second*/) {}
  virtual void apply(zarnBase* /*input*/) {}
  // Called by evaluate on a texture operator that is not evaluated yet,
  // before anything else, so that it can make room for its result only
  // once it is computed.
  virtual void prepareResult() {}

  // The update traversal: updateParameters, then every input, each
  // bracketed by glPushAttrib(GL_ALL_ATTRIB_BITS) / glPopAttrib. The input
  // count is read again before every step. Returns the number of inputs.
  virtual int update(float time, float delta);

  // Copies the class name into buffer as strncpy does: at most length
  // characters, the rest zero-filled, unterminated when the name fills it.
  virtual void getClassName(char* buffer, int length);

  // Input list. addInput links child at the head (it becomes input 0) and
  // makes this node its owner. inputAt walks from the head; null when
  // index is negative or not below inputCount.
  void addInput(zarnBase* child);
  zarnBase* inputAt(int index) const;
  int inputCount() const;

  // Follows owner links up to the first node without an owner.
  zarnBase* root();

  // Parameter list. addParameter links param at the head under a private
  // copy of name; findParameter returns the first (newest) parameter whose
  // name equals name ignoring ASCII case, or null. replaceParameter
  // unlinks and releases the first parameter of that name, if any, and
  // then adds param.
  Variable* addParameter(Variable* param, const char* name);
  Variable* findParameter(const char* name) const;
  Variable* replaceParameter(Variable* param, const char* name);
  // Calls update on every parameter, from the head to the end.
  void updateParameters(float time, float delta);

  // Lazy evaluation of operator graphs, inputs first:
  //   texture generator  generate() once
  //   texture combiner   with 2+ inputs: evaluate 0 and 1, combine() once
  //   texture filter     with 1+ inputs: evaluate 0, apply() once
  //   mesh generator     generate() once, or every time if alwaysReevaluate
  //   mesh modifier      with 1+ inputs: evaluate 0, apply() likewise
  // Texture and mesh operators are marked evaluated after the attempt even
  // when nothing could be computed; other kinds are left untouched. A
  // texture operator not yet evaluated gets prepareResult() first.
  void evaluate();

  // The node whose data this one stands for: target for a reference node,
  // the node itself otherwise. Null means there is nothing to use.
  zarnBase* resolved() { return linkMode == LinkReference ? target : this; }

  // Takes the node out of the list it stands in; nothing when it stands in
  // none. Constant time through prevLink.
  void unlink();
  // Links the node at the front of the list whose head field is head.
  void linkAtHead(zarnBase** head);

  // The fields, public as the subsystems built on nodes read and write
  // them directly (a texture clears `evaluated` when it resizes, displays
  // follow `target`).
  std::unique_ptr<char[]> registryName; // copy of the registered name
  std::unique_ptr<char[]> targetName;   // reference node: target's name
  int32_t kind;
  int32_t form;
  zarnBase* owner = nullptr;     // node whose inputs/parameters hold this one
  zarnBase* target = nullptr;    // reference node: the registered node
  zarnBase* inputs = nullptr;    // head of the input list
  zarnBase* parameters = nullptr; // head of the parameter list
  int32_t linkMode = LinkSelf;
  int32_t evaluated = 0;
  int32_t alwaysReevaluate = 0; // meshes only; no start-up content sets it
  zarnBase* next = nullptr;        // next node of the list this one is in
  zarnBase** prevLink = nullptr;   // pointer that points at this node
  zarnBase* registryNext = nullptr; // next older registered node

 protected:
  // strncpy semantics shared by every getClassName override.
  static void copyClassName(const char* name, char* buffer, int length);

  // Typed reads of the node's own parameters at their current value, as
  // the operators take them; a missing or differently typed parameter
  // reads as zero (a colour as transparent black).
  int intParameter(const char* name) const;
  float floatParameter(const char* name) const;
  Vec3 vectorParameter(const char* name) const;
  Color4 colorParameter(const char* name) const;
};

// Private heap copy of a zero-terminated string.
std::unique_ptr<char[]> copyString(const char* text);

// ASCII case-insensitive equality, as the node and registry lookups use.
bool namesEqual(const char* a, const char* b);
