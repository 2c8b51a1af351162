/*
 * Runs the start-up, then walks the texture sources in order, evaluating each texture and writing
 * it as raw bytes and as PNG from one shared buffer. The first missing texture or failed write
 * ends the run; files already written stay.
 */
#include "dump_textures.h"

#include <cstdio>
#include <vector>

#include "dump_status.h"
#include "png_file.h"
#include "replacing_file.h"
#include "startup.h"
#include "texture/texture.h"
#include "texture_catalog.h"

namespace {

constexpr int kBytesPerPixel = 4;

bool writeTexture(const std::string& directory, const std::string& name, const Texture& texture) {
  // The cast makes the whole product std::size_t; 256 x 256 pixels need 262144 bytes.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(texture.width) * texture.height *
                                   kBytesPerPixel);
  texture.toBytes(bytes.data(), texture.width, texture.height, kBytesPerPixel);
  const std::string base = directory + "/" + name;
  std::string error;
  // The raw file goes first, and the PNG is tried only if that succeeded, so error holds the
  // reason of the one that failed.
  if (!replaceFile(base + ".rgba", bytes.data(), bytes.size(), &error) ||
      !writePngRgba(base + ".png", texture.width, texture.height, bytes.data(), &error)) {
    std::fprintf(stderr, "ormel-dump: cannot write %s\n", error.c_str());
    return false;
  }
  std::printf("%s %dx%d\n", name.c_str(), texture.width, texture.height);
  return true;
}

}  // namespace

int dumpTextures(const std::string& directory) {
  if (!runStartup()) return kExitFailure;
  for (const TextureSource& source : textureSources()) {
    for (const NamedTexture& entry : source.textures()) {
      if (!entry.texture) {
        std::fprintf(stderr, "ormel-dump: %s names no texture (%s)\n", entry.name.c_str(),
                     source.label);
        return kExitFailure;
      }
      entry.texture->evaluate();  // in case the show left it unused
      if (!writeTexture(directory, entry.name, *entry.texture)) return kExitBadArgument;
    }
  }
  return kExitSuccess;
}
