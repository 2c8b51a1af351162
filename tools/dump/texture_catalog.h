// texture_catalog.h: every named texture the dump tool can write.
//
// Each source lists, once the start-up has run, the textures it built under
// the file names they are dumped as. Most are the registry names; sources
// whose registry names are hidden by, or hide, another source's get a
// prefix of their own. Subsystems that build textures of their own add a
// source to the table in texture_catalog.cpp.
#pragma once

#include <string>
#include <vector>

class Texture;

struct NamedTexture {
  std::string name;  // file name without extension
  Texture* texture;  // null when the source has nothing under that name
};

struct TextureSource {
  const char* label;
  std::vector<NamedTexture> (*textures)();
};

const std::vector<TextureSource>& textureSources();
