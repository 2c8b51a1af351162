// texture_catalog.h: every named texture the dump tool can write.
//
// Each source prepares its operators without a window (parameters, wiring,
// registration) and lists the registry names it made; the textures
// subcommand fetches each name from the registry, which generates it.
// Subsystems that build textures of their own add a source to the table
// in texture_catalog.cpp.
#pragma once

#include <string>
#include <vector>

struct TextureSource {
  const char* label;
  // Registers the source's textures; generating them is left to find.
  void (*prepare)();
  // The registry names it provides, in a fixed order.
  std::vector<std::string> (*names)();
};

const std::vector<TextureSource>& textureSources();
