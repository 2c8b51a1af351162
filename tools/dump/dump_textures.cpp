#include "dump_textures.h"

#include <cstdio>
#include <vector>

#include "dump_status.h"
#include "engine/random_stream.h"
#include "engine/registry.h"
#include "png_writer.h"
#include "texture/texture.h"
#include "texture_catalog.h"

namespace {

// Start-up seeds the engine's stream before any content is built; sources
// that draw from it see the same sequence here.
constexpr float kStartupSeed = 2.0f;
constexpr int kBytesPerPixel = 4;

bool writeTexture(const std::string& directory, const std::string& name, const Texture& texture) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(texture.width) * texture.height *
                                   kBytesPerPixel);
  texture.toBytes(bytes.data(), texture.width, texture.height, kBytesPerPixel);
  const std::string base = directory + "/" + name;
  std::string error;
  if (!writeRawFile(base + ".rgba", bytes.data(), bytes.size(), &error) ||
      !writePngRgba(base + ".png", texture.width, texture.height, bytes.data(), &error)) {
    std::fprintf(stderr, "ormel-dump: cannot write %s\n", error.c_str());
    return false;
  }
  std::printf("%s %dx%d\n", name.c_str(), texture.width, texture.height);
  return true;
}

}  // namespace

int dumpTextures(const std::string& directory) {
  randomSeed(kStartupSeed);
  for (const TextureSource& source : textureSources()) {
    source.prepare();
    for (const std::string& name : source.names()) {
      const Texture* texture = asTexture(gRegistry.find(name.c_str()));
      if (!texture) {
        std::fprintf(stderr, "ormel-dump: %s names no texture (%s)\n", name.c_str(), source.label);
        return kExitFailure;
      }
      if (!writeTexture(directory, name, *texture)) return kExitBadArgument;
    }
  }
  return kExitSuccess;
}
