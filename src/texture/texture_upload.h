// texture_upload.h: texture operators to OpenGL textures.
//
// uploadTexture evaluates the operator, converts its image to bytes in one
// shared 256 x 256 RGBA staging buffer and makes a 256 x 256 GL texture of
// it, linearly filtered, without mipmaps, with GL's default repeat wrap:
//
//     GLuint flare = uploadTexture(flareOperator);
//     GLuint target = uploadTexture(nullptr);  // a name, no image yet
//
// The staging buffer is never cleared: an image smaller than 256 x 256
// leaves the previous upload's bytes around it, a larger one gives only
// its top-left 256 x 256. Needs the window's GL context; leaves the new
// texture bound.
#pragma once

#include "platform/api/gl_api.h"

#include "engine/node.h"

constexpr int kUploadSize = 256;

// Null (or a node that is not a texture operator) gives a texture name
// with linear filtering and no image, for render-to-texture to fill.
GLuint uploadTexture(zarnBase* node);
