// Registration, lookup by name and reference nodes.
#include "engine/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/probe_node.h"

namespace {

using Log = std::vector<std::string>;

// Collects the nodes in the registry's own order, so tests can compare order and duplicates as
// well as membership.
std::vector<zarnBase*> entries(const NodeRegistry& registry) {
  std::vector<zarnBase*> nodes;
  registry.forEach([&](zarnBase* node) { nodes.push_back(node); });
  return nodes;
}

TEST(Registry, FindIgnoresCaseEvaluatesOnceAndMissesUnknownNames) {
  NodeRegistry registry;
  Log log;
  ProbeNode cube(NodeKindMesh, FormGenerator, "cube", &log);
  registry.add(&cube, "cube");
  EXPECT_STREQ(cube.registryName.get(), "cube");
  EXPECT_EQ(log, Log{});  // add does not evaluate

  EXPECT_EQ(registry.find("CUBE"), &cube);
  EXPECT_EQ(registry.find("Cube"), &cube);
  // Two lookups leave one log entry, so the second find reused the evaluated node.
  EXPECT_EQ(log, Log{"generate cube"});
  // The whole name must match; a registered name that is only a prefix of the requested one is no
  // hit.
  EXPECT_EQ(registry.find("cubes"), nullptr);
  EXPECT_EQ(registry.instance("golv"), nullptr);
  EXPECT_EQ(entries(registry), std::vector<zarnBase*>{&cube});
}

TEST(Registry, InstancesAreFreshReferencesToOneEvaluatedTarget) {
  NodeRegistry registry;
  Log log;
  ProbeNode cube(NodeKindMesh, FormGenerator, "cube", &log);
  registry.add(&cube, "cube");

  zarnBase* first = registry.instance("cube");
  zarnBase* second = registry.instance("CUBE");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The first instance call evaluated the target and the second did not, although each returned a
  // new node.
  EXPECT_EQ(log, Log{"generate cube"});
  for (zarnBase* reference : {first, second}) {
    EXPECT_EQ(reference->kind, NodeKindPlain);
    EXPECT_EQ(reference->form, 0);
    EXPECT_EQ(reference->linkMode, LinkReference);
    EXPECT_EQ(reference->target, &cube);
    EXPECT_EQ(reference->resolved(), &cube);
    EXPECT_STREQ(reference->targetName.get(), "cube");
    EXPECT_NE(reference->targetName.get(), cube.registryName.get());  // a copy
    EXPECT_EQ(reference->owner, nullptr);
    EXPECT_EQ(reference->inputs, nullptr);
    EXPECT_EQ(reference->parameters, nullptr);
  }
  // References stand in no list, so branches can take them as inputs.
  zarnBase branch;
  branch.addInput(first);
  branch.addInput(second);
  EXPECT_EQ(branch.inputCount(), 2);
  // Linking the references into the branch must leave the registry's list as it was, with the
  // target as its one entry.
  EXPECT_EQ(entries(registry), std::vector<zarnBase*>{&cube});
}

TEST(Registry, NewestRegistrationOfANameHidesOlderOnes) {
  NodeRegistry registry;
  Log log;
  ProbeNode libraryMarble(NodeKindTexture, FormGenerator, "library", &log);
  ProbeNode sceneMarble(NodeKindTexture, FormGenerator, "scene", &log);
  ProbeNode flare(NodeKindTexture, FormGenerator, "flare", &log);
  registry.add(&libraryMarble, "marble");
  registry.add(&flare, "flare");
  registry.add(&sceneMarble, "marble");
  // New entries go to the front and the search takes the first match, so the later "marble" wins.
  EXPECT_EQ(registry.find("marble"), &sceneMarble);
  EXPECT_EQ(registry.find("flare"), &flare);
  EXPECT_EQ(entries(registry), (std::vector<zarnBase*>{&sceneMarble, &flare, &libraryMarble}));
  // The hidden node is still listed but was never looked up successfully, so it stays unevaluated.
  EXPECT_EQ(libraryMarble.evaluated, 0);
}

// Scenes are exempt from evaluation on lookup, through find and instance alike. The empty log
// shows that the child below the scene was not generated either.
TEST(Registry, SceneTreesAreReturnedUntouched) {
  NodeRegistry registry;
  Log log;
  ProbeNode scene(NodeKindScene, 1, "scene", &log);
  ProbeNode child(NodeKindMesh, FormGenerator, "child", &log);
  scene.addInput(&child);
  registry.add(&scene, "st_scene");
  EXPECT_EQ(registry.find("st_scene"), &scene);
  zarnBase* reference = registry.instance("st_scene");
  EXPECT_EQ(reference->target, &scene);
  EXPECT_EQ(scene.evaluated, 0);
  EXPECT_EQ(log, Log{});
}

// A texture that feeds another may itself be registered (the big scene
// registers both "difdist" and "difadd", which takes difdist as an input):
// the input list of the consumer stays as it was.
TEST(Registry, RegisteringAnInputKeepsTheConsumersInputs) {
  NodeRegistry registry;
  Log log;
  ProbeNode distort(NodeKindTexture, FormGenerator, "difdist", &log);
  ProbeNode light(NodeKindTexture, FormGenerator, "light", &log);
  ProbeNode mix(NodeKindTexture, FormCombiner, "difadd", &log);
  // Inputs are added at the front, so light becomes the first input and difdist the second. That
  // is the order in which they are generated and passed to combine below.
  mix.addInput(&distort);
  mix.addInput(&light);
  registry.add(&distort, "difdist");
  registry.add(&mix, "difadd");

  EXPECT_EQ(mix.inputCount(), 2);
  // Registration does not take over ownership: the consumer remains the owner of its input.
  EXPECT_EQ(distort.owner, &mix);
  EXPECT_EQ(registry.find("difadd"), &mix);
  // Looking up the consumer evaluates its inputs first, including light, which has no registration
  // of its own.
  EXPECT_EQ(log, (Log{"generate light", "generate difdist", "combine difadd(light,difdist)"}));
  EXPECT_EQ(entries(registry), (std::vector<zarnBase*>{&mix, &distort}));
}

TEST(Registry, RegisteringANodeAgainMovesItUnderItsNewName) {
  NodeRegistry registry;
  Log log;
  ProbeNode a(NodeKindMesh, FormGenerator, "a", &log);
  ProbeNode b(NodeKindMesh, FormGenerator, "b", &log);
  registry.add(&a, "first");
  registry.add(&b, "b");
  registry.add(&a, "second");
  // Adding a again first takes it out of its old place: the list goes from b, a to a, b and never
  // holds the node twice.
  EXPECT_EQ(entries(registry), (std::vector<zarnBase*>{&a, &b}));
  // A node answers to one registered name at a time, so the earlier one stops working.
  EXPECT_EQ(registry.find("first"), nullptr);
  EXPECT_EQ(registry.find("second"), &a);
}

}  // namespace
