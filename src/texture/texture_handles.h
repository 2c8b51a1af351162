// texture_handles.h: the thirteen GL texture names built at start-up.
//
// The start-up texture library fills this table once, before any effect
// runs; every effect's init receives it and keeps the names it draws with.
// Entry 0 is the blank 256x256 render target that the echo layers copy the
// back buffer into; entries 1..12 are the library textures in this order.
#pragma once

#include "platform/api/gl_api.h"

enum TextureHandleIndex {
  kRenderTarget = 0,
  kCircle,
  kFlare,
  kBlueCloud,
  kMountainTex,
  kMarble,
  kPhong,
  kMoxMarble,
  kMoxPhong,
  kCTexture,
  kBlueFlare,
  kWblFlare,
  kMetaPhong,
  kTextureHandleCount
};

struct TextureHandles {
  GLuint names[kTextureHandleCount] = {};

  GLuint operator[](int index) const { return names[index]; }
};

// The one table of the process, filled by buildTextureLibrary.
extern TextureHandles gTextureHandles;
