// ormel-dump: writes the content the demo builds at start-up to files.
//
//     ormel-dump textures DIR    every texture as DIR/NAME.png and .rgba
//     ormel-dump meshes DIR      every registered mesh as DIR/NAME.obj
//
// Both first run the show's start-up, exactly as the show does, on a
// hidden window (so they need a display). Exit status 0 on success, 1 when
// the start-up could not run, 2 for a wrong command line or an output
// directory that cannot be used (1 too when memory runs out).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "dump_meshes.h"
#include "dump_status.h"
#include "dump_textures.h"
#include "tool_main.h"

namespace {

struct Subcommand {
  const char* name;
  const char* summary;
  int (*run)(const std::string& directory);
};

const Subcommand kSubcommands[] = {
    {"textures", "every texture as DIR/NAME.png and DIR/NAME.rgba", dumpTextures},
    {"meshes", "every registered mesh as DIR/NAME.obj", dumpMeshes},
};

void printUsage() {
  std::fprintf(stderr, "usage: ormel-dump COMMAND DIR\n");
  for (const Subcommand& command : kSubcommands) {
    std::fprintf(stderr, "  %-10s %s\n", command.name, command.summary);
  }
}

// Creates DIR when it is missing; reports why it cannot be used otherwise.
bool prepareDirectory(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::exists(directory, error)) fs::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "ormel-dump: cannot create directory %s: %s\n", directory.c_str(),
                 error.message().c_str());
    return false;
  }
  if (!fs::is_directory(directory, error)) {
    std::fprintf(stderr, "ormel-dump: %s is not a directory\n", directory.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return toolMain("ormel-dump", [&] {
    if (argc != 3) {
      printUsage();
      return kExitBadArgument;
    }
    for (const Subcommand& command : kSubcommands) {
      if (std::strcmp(argv[1], command.name) != 0) continue;
      if (!prepareDirectory(argv[2])) return kExitBadArgument;
      return command.run(argv[2]);
    }
    std::fprintf(stderr, "ormel-dump: unknown command %s\n", argv[1]);
    printUsage();
    return kExitBadArgument;
  });
}
