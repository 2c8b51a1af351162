// Input and parameter lists, class names and lazy evaluation of zarnBase.
#include "engine/node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/each_variable.h"
#include "engine/node_arena.h"
#include "engine/probe_node.h"
#include "engine/variable.h"

namespace {

using Log = std::vector<std::string>;

// The nodes of a list in order, checking on the way that every prevLink
// points at the pointer that points at its node and every owner is right.
std::vector<zarnBase*> walkInputs(zarnBase& owner) {
  std::vector<zarnBase*> nodes;
  // Starts at the owner's head pointer and then moves to each node's next field. For a list b, a
  // this means b.prevLink must equal &owner.inputs and a.prevLink must equal &b.next.
  zarnBase** link = &owner.inputs;
  for (zarnBase* node = owner.inputs; node != nullptr; node = node->next) {
    EXPECT_EQ(node->prevLink, link);
    EXPECT_EQ(node->owner, &owner);
    nodes.push_back(node);
    link = &node->next;
  }
  // The stored or computed count has to agree with the nodes actually reachable. The checks are
  // EXPECTs, so a mismatch is reported and the caller still gets the nodes to compare.
  EXPECT_EQ(static_cast<int>(nodes.size()), owner.inputCount());
  return nodes;
}

TEST(NodeInputs, NewestInputIsInputZeroAndPositionsPastTheEndAreNull) {
  zarnBase parent, a, b;
  EXPECT_EQ(parent.inputAt(0), nullptr);
  EXPECT_EQ(parent.inputCount(), 0);

  parent.addInput(&a);
  parent.addInput(&b);
  EXPECT_EQ(walkInputs(parent), (std::vector<zarnBase*>{&b, &a}));
  EXPECT_EQ(parent.inputAt(0), &b);
  EXPECT_EQ(parent.inputAt(1), &a);
  EXPECT_EQ(parent.inputAt(2), nullptr);
  // A negative position gets the same null as one past the end, so callers can probe without
  // checking the range first.
  EXPECT_EQ(parent.inputAt(-1), nullptr);
}

TEST(NodeInputs, RootFollowsOwnersToTheTop) {
  zarnBase top, middle, leaf, alone;
  top.addInput(&middle);
  middle.addInput(&leaf);
  EXPECT_EQ(leaf.root(), &top);
  EXPECT_EQ(middle.root(), &top);
  EXPECT_EQ(top.root(), &top);
  // A node without an owner is its own root, so root() gives a node even outside any tree.
  EXPECT_EQ(alone.root(), &alone);
}

// A node has one pair of links: linking it elsewhere takes it out of its
// old list, from the head, the middle or the tail, leaving that list whole.
TEST(NodeInputs, LinkingANodeElsewhereMovesItAndKeepsBothListsWhole) {
  zarnBase first, second, a, b, c;
  first.addInput(&a);
  first.addInput(&b);
  first.addInput(&c);  // first: c b a

  // No unlink() comes first: addInput itself must detach b and join its old neighbours c and a.
  second.addInput(&b);  // from the middle
  EXPECT_EQ(walkInputs(first), (std::vector<zarnBase*>{&c, &a}));
  second.addInput(&a);  // from the tail
  EXPECT_EQ(walkInputs(first), (std::vector<zarnBase*>{&c}));
  second.addInput(&c);  // the last one, from the head
  EXPECT_EQ(walkInputs(first), std::vector<zarnBase*>{});
  // The moves came in the order b, a, c and each went to the front, so the list reads backwards
  // from that.
  EXPECT_EQ(walkInputs(second), (std::vector<zarnBase*>{&c, &a, &b}));

  second.addInput(&a);  // within the same list: to the front
  EXPECT_EQ(walkInputs(second), (std::vector<zarnBase*>{&a, &c, &b}));
  // c sits between a and b here. The walk below then requires b.prevLink to be &a.next, and the
  // cleared owner shows that c belongs to no list.
  c.unlink();
  EXPECT_EQ(walkInputs(second), (std::vector<zarnBase*>{&a, &b}));
  EXPECT_EQ(c.owner, nullptr);
}

TEST(NodeParameters, LookupIgnoresAsciiCaseOnly) {
  zarnBase node;
  Variable* width = node.addParameter(newNode<zarnRTIVarInt>(), "width");
  node.addParameter(newNode<zarnRTIVarFloat>(), "r2_len");
  EXPECT_STREQ(width->name.get(), "width");
  EXPECT_EQ(width->owner, &node);

  // "widt" and "widths" rule out a match on a mere prefix in either direction, and "r2-len" shows
  // that punctuation has to match exactly.
  struct Case {
    const char* name;
    bool found;
  };
  for (Case c : {Case{"width", true}, Case{"WIDTH", true}, Case{"wIdTh", true},
                 Case{"R2_LEN", true}, Case{"widt", false}, Case{"widths", false},
                 Case{"", false}, Case{"r2-len", false}}) {
    EXPECT_EQ(node.findParameter(c.name) != nullptr, c.found) << c.name;
  }
  EXPECT_EQ(node.findParameter("Width"), width);
}

TEST(NodeParameters, NewestOfTwoSameNamedParametersIsFoundFirst) {
  zarnBase node;
  node.addParameter(newNode<zarnRTIVarInt>(), "seed");
  // The names differ only in case, so both parameters match the lookup; adding does not remove the
  // earlier one.
  Variable* newer = node.addParameter(newNode<zarnRTIVarInt>(), "SEED");
  EXPECT_EQ(node.findParameter("seed"), newer);
}

// Parameters have their own head pointer but are chained through the same next field as inputs.
// Parameters that share a name are counted separately.
int parameterCount(const zarnBase& node) {
  int count = 0;
  for (zarnBase* p = node.parameters; p != nullptr; p = p->next) ++count;
  return count;
}

TEST(NodeParameters, ReplaceTakesThePlaceOfTheFirstSameNamedParameter) {
  zarnBase node;
  Variable* older = node.addParameter(newNode<zarnRTIVarVector>(), "position");
  Variable* displaced = node.addParameter(newNode<zarnRTIVarVector>(), "position");
  node.addParameter(newNode<zarnRTIVarFloat>(), "size");
  (void)displaced;

  auto* spin = newNode<zarnRTIVarVectorAdd>();
  // Taken after spin is allocated, so spin is already in the baseline and the only change the
  // replacement can make is the release of the displaced node.
  const std::size_t nodesBefore = arenaNodeCount();
  // "Position" matches both older and displaced; the lookup meets displaced first because it is
  // newer, so that one goes. Three parameters minus one plus one leaves three.
  EXPECT_EQ(node.replaceParameter(spin, "Position"), spin);
  EXPECT_EQ(parameterCount(node), 3);
  EXPECT_EQ(node.findParameter("position"), spin);
  EXPECT_EQ(arenaNodeCount(), nodesBefore - 1);  // displaced was released
  // The older one of the name is still there, behind the new one.
  bool olderPresent = false;
  // Only addresses are compared with older. The displaced pointer must not be followed any more,
  // since its node has been released.
  for (zarnBase* p = node.parameters; p != nullptr; p = p->next) olderPresent |= p == older;
  EXPECT_TRUE(olderPresent);

  // A name that is not present: the parameter is only added.
  auto* extra = newNode<zarnRTIVarInt>();
  node.replaceParameter(extra, "count");
  EXPECT_EQ(parameterCount(node), 4);
  EXPECT_EQ(node.findParameter("count"), extra);

  // Replacing a parameter by itself keeps it.
  node.replaceParameter(extra, "count");
  EXPECT_EQ(parameterCount(node), 4);
  EXPECT_EQ(node.findParameter("count"), extra);
}

TEST(NodeClassName, CopiesLikeStrncpy) {
  zarnBase node;
  struct Case {
    int length;
    const char* expected;  // the first `length` bytes of the buffer
  };
  for (Case c : {Case{12, "zarnBase\0\0\0\0"}, Case{8, "zarnBase"}, Case{3, "zar"},
                 Case{0, ""}}) {
    char buffer[16];
    // The filler makes every byte that is not written visible, both inside the requested length
    // and just after it.
    std::memset(buffer, '#', sizeof buffer);
    node.getClassName(buffer, c.length);
    // Compares raw bytes because lengths 8 and 3 leave no terminator, as with strncpy. Length 12
    // must hold the 8 letters followed by 4 zero bytes.
    EXPECT_EQ(std::memcmp(buffer, c.expected, c.length), 0) << c.length;
    EXPECT_EQ(buffer[c.length], '#') << "wrote past " << c.length;
  }
}

TEST(NodeClassName, VariablesReportTheirClasses) {
  struct Case {
    zarnBase* node;
    const char* name;
  };
  Variable base(VarTypeInt);
  EachVariable vars;
  // The names bind to the members in declaration order, so a member added to EachVariable needs a
  // name here too or this no longer compiles.
  auto& [i, f, v, c, sine, vectorAdd] = vars;
  for (Case k : {Case{&base, "zarnBase"}, Case{&i, "zarnRTIVarInt"}, Case{&f, "zarnRTIVarFloat"},
                 Case{&v, "zarnRTIVarVector"}, Case{&c, "zarnRTIVarColor"},
                 Case{&sine, "zarnRTIVarFloatSin"}, Case{&vectorAdd, "zarnRTIVarVectorAdd"}}) {
    char buffer[32];
    // The longest name has 19 characters, so 32 bytes always leave room for a terminator and the
    // string comparison below is valid.
    k.node->getClassName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, k.name);
  }
}

TEST(NodeConstruction, DefaultsAndReferenceResolution) {
  zarnBase plain;
  EXPECT_EQ(plain.kind, NodeKindPlain);
  EXPECT_EQ(plain.form, 0);
  EXPECT_EQ(plain.linkMode, LinkSelf);
  EXPECT_EQ(plain.evaluated, 0);
  EXPECT_EQ(plain.alwaysReevaluate, 0);
  EXPECT_EQ(plain.registryName, nullptr);
  EXPECT_EQ(plain.resolved(), &plain);

  zarnBase target(NodeKindMesh, FormGenerator);
  zarnBase reference;
  reference.linkMode = LinkReference;
  reference.target = &target;
  EXPECT_EQ(reference.resolved(), &target);
  reference.target = nullptr;
  // A reference without a target resolves to null, not to itself, so users of resolved() have to
  // allow for null.
  EXPECT_EQ(reference.resolved(), nullptr);
}

// One operator evaluated twice, with its inputs; the log shows every
// computation in order.
struct EvaluationCase {
  // Also becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* what;
  int32_t kind;
  int32_t form;
  int inputs;  // probe generators of the same kind, added i0 first
  bool alwaysReevaluate;
  Log expected;
};

// Test listings show the case by its name, not as raw bytes.
void PrintTo(const EvaluationCase& c, std::ostream* out) { *out << c.what; }

class NodeEvaluation : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(NodeEvaluation, ComputesInputsFirstAndOnceUnlessAsked) {
  const EvaluationCase& c = GetParam();
  // Declared before the probes, which keep its address and so must not outlive it.
  Log log;
  ProbeNode node(c.kind, c.form, "N", &log);
  node.alwaysReevaluate = c.alwaysReevaluate;
  std::vector<std::unique_ptr<ProbeNode>> inputs;
  // Three labels, so a case may ask for at most three inputs.
  const char* const labels[] = {"i0", "i1", "i2"};
  for (int i = 0; i < c.inputs; ++i) {
    // The node links to the probes by raw pointer. Holding them through unique_ptr keeps their
    // addresses fixed when the vector grows.
    inputs.push_back(std::make_unique<ProbeNode>(c.kind, FormGenerator, labels[i], &log));
    node.addInput(inputs.back().get());
  }
  node.evaluate();
  // The second call shows what is cached. A re-evaluating mesh modifier applies itself twice, yet
  // its input, whose own flag is unset, generates only once.
  node.evaluate();
  EXPECT_EQ(log, c.expected);
  // Holds for the cases that compute nothing as well, so the mark means that evaluation was
  // attempted, not that a result exists.
  EXPECT_EQ(node.evaluated, 1);
}

const Log kNothing;

// The re-evaluation flag counts for meshes but not for textures: the same generator setup logs one
// computation as a texture and two as a mesh.
INSTANTIATE_TEST_SUITE_P(
    Forms, NodeEvaluation,
    ::testing::Values(
        EvaluationCase{"TextureGenerator", NodeKindTexture, FormGenerator, 0, false,
                       {"generate N"}},
        EvaluationCase{"TextureGeneratorIgnoresReevaluate", NodeKindTexture, FormGenerator, 0,
                       true, {"generate N"}},
        // Input 0 is the newest: i1. Extra inputs are never touched.
        EvaluationCase{"TextureCombiner", NodeKindTexture, FormCombiner, 3, false,
                       {"generate i2", "generate i1", "combine N(i2,i1)"}},
        EvaluationCase{"TextureCombinerWithOneInput", NodeKindTexture, FormCombiner, 1, false,
                       kNothing},
        EvaluationCase{"TextureFilter", NodeKindTexture, FormFilter, 2, false,
                       {"generate i1", "apply N(i1)"}},
        EvaluationCase{"TextureFilterWithoutInput", NodeKindTexture, FormFilter, 0, false,
                       kNothing},
        EvaluationCase{"TextureModifierFormIsNotEvaluated", NodeKindTexture, FormModifier, 1,
                       false, kNothing},
        EvaluationCase{"MeshGenerator", NodeKindMesh, FormGenerator, 0, false, {"generate N"}},
        EvaluationCase{"MeshGeneratorReevaluating", NodeKindMesh, FormGenerator, 0, true,
                       {"generate N", "generate N"}},
        EvaluationCase{"MeshModifier", NodeKindMesh, FormModifier, 1, false,
                       {"generate i0", "apply N(i0)"}},
        EvaluationCase{"MeshModifierReevaluating", NodeKindMesh, FormModifier, 1, true,
                       {"generate i0", "apply N(i0)", "apply N(i0)"}},
        EvaluationCase{"MeshModifierWithoutInput", NodeKindMesh, FormModifier, 0, false,
                       kNothing},
        EvaluationCase{"MeshCombinerFormIsNotEvaluated", NodeKindMesh, FormCombiner, 2, false,
                       kNothing}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(NodeEvaluationOnce, CombinerMarkedWithOneInputNeverComputesLater) {
  Log log;
  ProbeNode mix(NodeKindTexture, FormCombiner, "mix", &log);
  ProbeNode a(NodeKindTexture, FormGenerator, "a", &log);
  ProbeNode b(NodeKindTexture, FormGenerator, "b", &log);
  mix.addInput(&a);
  // With one input the combiner does not even evaluate a. Had it done so, "generate a" would come
  // first in the final log instead of after "generate b".
  mix.evaluate();
  EXPECT_EQ(mix.evaluated, 1);
  mix.addInput(&b);
  mix.evaluate();
  // The inputs are still evaluated on request, the combiner itself is not.
  EXPECT_EQ(log, (Log{"generate b", "generate a"}));
}

TEST(NodeEvaluationOnce, SceneVariableAndReferenceNodesAreLeftAlone) {
  Log log;
  ProbeNode scene(NodeKindScene, 1, "scene", &log);
  // Has the generator form, which would compute in a texture or mesh node, so it is the kind that
  // keeps it from running.
  ProbeNode variable(NodeKindVariable, FormGenerator, "variable", &log);
  ProbeNode reference(NodeKindPlain, 0, "reference", &log);
  ProbeNode target(NodeKindMesh, FormGenerator, "target", &log);
  reference.linkMode = LinkReference;
  reference.target = &target;
  scene.addInput(newNode<ProbeNode>(NodeKindTexture, FormGenerator, "child", &log));
  for (ProbeNode* node : {&scene, &variable, &reference}) {
    node->evaluate();
    // Unlike texture and mesh nodes with an unsupported form, which are marked although they
    // compute nothing, these kinds stay unmarked.
    EXPECT_EQ(node->evaluated, 0) << node->label;
  }
  EXPECT_EQ(log, kNothing);
  // Evaluating the reference does not pass through to its target; code that wants the target
  // computed has to resolve it and evaluate that node.
  EXPECT_EQ(target.evaluated, 0);
}

}  // namespace
