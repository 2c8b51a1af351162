/*
 * Sorts the arguments in one pass into options and plain ones, stopping at the first error;
 * lookups then read the stored result.
 */
#include "command_line.h"

#include <algorithm>

namespace {

bool listed(std::initializer_list<std::string_view> names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> withValues,
                         std::initializer_list<std::string_view> flags) {
  bool optionsEnded = false;
  for (int i = 0; i < argc && error_.empty(); ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty argument are shorter than two characters, so both count as plain.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      plain_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const bool takesValue = listed(withValues, arg);
    if (!takesValue && !listed(flags, arg)) {
      error_ = "unknown option " + arg;
    } else if (given_.count(arg)) {
      error_ = arg + " given twice";
    } else if (takesValue && i + 1 >= argc) {
      error_ = arg + " needs a value";
    } else if (takesValue && argv[i + 1][0] == '\0') {
      error_ = arg + " needs a value, not an empty one";
    } else {
      // The ++i consumes the value, so in "--ticks -5" the -5 is stored and never looked up as an
      // option.
      given_[arg] = takesValue ? argv[++i] : "";
    }
  }
}

std::optional<std::string> CommandLine::value(std::string_view name) const {
  const auto it = given_.find(std::string(name));
  if (it == given_.end()) return std::nullopt;
  return it->second;
}
