// texture_library.h: the textures every effect shares, built at start-up.
//
// Sixteen operators with static storage make up the library: thirteen are
// registered by name, twelve of those uploaded into gTextureHandles, and
// "uvdistcloud" (512 x 512) is left to be generated when an effect first
// fetches it with gRegistry.find. The shell runs, once, with the GL
// context current and the random stream seeded:
//
//     setTextureLibraryFirstStep(initCaptions);  // shared font and faders
//     buildTextureLibrary();
//     effect.init(gTextureHandles);
//
// Only the flare and noise generators draw from the engine's random
// stream, and each reseeds it first; "blueflare" is the last of them to be
// generated, so afterwards the stream stands where it left it: seeded with
// 3.0 and sixteen draws on, whatever came before.
#pragma once

#include "texture/texture_handles.h"

// The step buildTextureLibrary takes before anything else: creating the
// shared outline font and starting the caption faders, which belong to the
// overlays. The shell sets it; by default nothing happens. Null resets it.
using TextureLibraryFirstStep = void (*)();
void setTextureLibraryFirstStep(TextureLibraryFirstStep step);

// Whether the library keeps its float images once they are uploaded. Each
// uploaded graph is read by nothing in the library after its upload (no
// uploaded texture feeds another), so the show frees it right away and the
// images never add up; tests and the dump keep them to read.
enum class LibraryImages { Keep, ReleaseAfterUpload };

// Runs the first step, then prepareTextureLibrary, then uploads the
// render target (no image) and the twelve textures in their fixed order,
// which is also the order in which they are generated.
void buildTextureLibrary(LibraryImages images = LibraryImages::Keep);

// Sets the library's parameters, wires its inputs and registers its
// thirteen names, without generating or uploading anything and without
// GL (the dump tool uses it on its own). Later calls do nothing.
void prepareTextureLibrary();

// The registered names, in registration order.
constexpr int kLibraryTextureCount = 13;
extern const char* const kLibraryTextureNames[kLibraryTextureCount];
