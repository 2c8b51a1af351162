#include "texture_catalog.h"

#include "effects/end_of_intro_effect.h"
#include "texture/texture_library.h"
#include "texture/texture_library_operators.h"

namespace {

// Taken from the operators, not from the registry: the big scene registers
// a "marble" of its own over the library's.
std::vector<NamedTexture> libraryTextures() {
  std::vector<NamedTexture> textures;
  for (int i = 0; i < kLibraryTextureCount; ++i)
    textures.push_back({kLibraryTextureNames[i], gTextureLibrary.named(i)});
  return textures;
}

// The four textures the big scene uploads, in upload order.
std::vector<NamedTexture> bigSceneTextures() {
  std::vector<NamedTexture> textures;
  for (int i = 0; i < EndOfIntroEffect::kUploadCount; ++i) {
    const BigSceneTexture upload = gEndOfIntroEffect.uploadedTexture(i);
    textures.push_back({std::string("bigscene_") + upload.name, upload.image});
  }
  return textures;
}

}  // namespace

const std::vector<TextureSource>& textureSources() {
  static const std::vector<TextureSource> sources = {
      {"start-up library", libraryTextures},
      {"big scene", bigSceneTextures},
  };
  return sources;
}
