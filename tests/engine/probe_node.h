// probe_node.h: an operator for engine tests that records what it computes.
#pragma once

#include <string>
#include <vector>

#include "engine/node.h"

// Appends "generate X", "combine X(A,B)" or "apply X(A)" to a shared log,
// X being the probe's label and A, B the labels of the probes it was given.
class ProbeNode : public zarnBase {
 public:
  ProbeNode(int32_t kind, int32_t form, std::string label, std::vector<std::string>* log)
      : zarnBase(kind, form), label(std::move(label)), log(log) {}

  void generate() override { log->push_back("generate " + label); }
  void combine(zarnBase* first, zarnBase* second) override {
    log->push_back("combine " + label + "(" + labelOf(first) + "," + labelOf(second) + ")");
  }
  void apply(zarnBase* input) override {
    log->push_back("apply " + label + "(" + labelOf(input) + ")");
  }

  static std::string labelOf(zarnBase* node) {
    auto* probe = dynamic_cast<ProbeNode*>(node);
    return probe != nullptr ? probe->label : "?";
  }

  std::string label;
  std::vector<std::string>* log;
};
