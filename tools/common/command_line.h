// command_line.h: a tool's arguments, read the same way by every tool.
//
//     CommandLine line(argc - 1, argv + 1, {"--ticks", "--song"}, {"--quiet"});
//     if (!line.ok()) return usage(line.error());      // "--ticks given twice"
//     std::optional<std::string> ticks = line.value("--ticks");
//     bool quiet = line.has("--quiet");
//     const std::vector<std::string>& files = line.plain();
//
// Options are "--name VALUE" (for the names listed as taking one) and
// "--name" flags; anything else starting with '-' is an unknown option,
// and "--" makes every later argument a plain one (a file named "-x").
// Refused with a reason naming the option: an unknown option, an option
// given twice (which would otherwise quietly take one of the two), a value
// that is missing or empty.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CommandLine {
 public:
  CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> withValues,
              std::initializer_list<std::string_view> flags = {});

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  std::optional<std::string> value(std::string_view name) const;
  bool has(std::string_view name) const { return given_.count(std::string(name)) > 0; }
  const std::vector<std::string>& plain() const { return plain_; }

 private:
  std::map<std::string, std::string> given_;  // option -> value ("" for a flag)
  std::vector<std::string> plain_;
  std::string error_;
};
