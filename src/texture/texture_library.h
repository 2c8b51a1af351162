// texture_library.h: the textures every effect shares, built at start-up.
#pragma once

#include "texture/texture_handles.h"

// Builds, registers and uploads the start-up textures into gTextureHandles.
// Its first step creates the shared outline font and starts the caption
// faders (initCaptions). Runs once, with the GL context current, right
// after the window has opened; it reseeds the engine's random stream.
void buildTextureLibrary();
