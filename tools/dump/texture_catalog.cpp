#include "texture_catalog.h"

#include "texture/texture_library.h"

namespace {

std::vector<std::string> libraryNames() {
  return {std::begin(kLibraryTextureNames), std::end(kLibraryTextureNames)};
}

}  // namespace

const std::vector<TextureSource>& textureSources() {
  static const std::vector<TextureSource> sources = {
      {"start-up library", prepareTextureLibrary, libraryNames},
  };
  return sources;
}
