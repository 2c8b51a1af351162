/*
 * Evaluates a texture operator and passes its pixels through one static byte buffer, overwritten
 * by each upload, into a new GL texture.
 */
#include "texture/texture_upload.h"

#include "texture/texture.h"

namespace {
constexpr int kUploadPixelStep = 4;
unsigned char gStagingBuffer[kUploadSize * kUploadSize * kUploadPixelStep];
}  // namespace

GLuint uploadTexture(zarnBase* node) {
  Texture* texture = asTexture(node);
  if (texture) {
    texture->evaluate();
    texture->toBytes(gStagingBuffer, kUploadSize, kUploadSize, kUploadPixelStep);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (texture) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kUploadSize, kUploadSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, gStagingBuffer);
  }
  return name;
}
