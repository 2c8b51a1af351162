// render_helpers.cpp: blend and cull modes, the camera-facing sprite and
// its corners, the textured rectangle and the capture of the back buffer
// into a texture.
#include "scene/render_helpers.h"

#include "engine/vec_math.h"

void applyBlendMode(int mode) {
  switch (mode) {
    case 1:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case 2:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ZERO, GL_SRC_COLOR);
      break;
    case 3:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    default:
      glDisable(GL_BLEND);
      break;
  }
}

void applyCullMode(int mode) {
  switch (mode) {
    case 0:
      glDisable(GL_CULL_FACE);
      break;
    case 1:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    case 2:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    default:
      break;  // the parent's culling stays
  }
}

namespace {
constexpr float kCornerUVs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}  // namespace

// The eye's x and y axes in object coordinates are the first two rows of
// the modelview's rotation part (column-major: m0 m4 m8 and m1 m5 m9), so
// corners offset along them span a square that always faces the eye:
//
//     c0 = -right - up   c1 = right - up   c2 = right + up   c3 = -right + up
//     corner k = centre + ck * half
void facingCorners(float corners[4][3]) {
  static const float kCornerSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int k = 0; k < 4; ++k) {
    const float sr = kCornerSigns[k][0];
    const float su = kCornerSigns[k][1];
    for (int a = 0; a < 3; ++a) corners[k][a] = sr * m[4 * a] + su * m[4 * a + 1];
  }
}

void emitFacingSquare(const float corners[4][3], float x, float y, float z, float half) {
  for (int k = 0; k < 4; ++k) {
    glTexCoord2f(kCornerUVs[k][0], kCornerUVs[k][1]);
    glVertex3f(x + corners[k][0] * half, y + corners[k][1] * half, z + corners[k][2] * half);
  }
}

void drawSprite(const Vec3* position, float size, GLuint texture, int blend) {
  const SpriteBatch batch = beginSprites(texture, blend);
  addSprite(batch, *position, size);
  endSprites(batch);
}

SpriteBatch beginSprites(GLuint texture, int blend) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  applyBlendMode(blend);

  SpriteBatch batch{};
  batch.blend = blend;
  batch.depthWrites = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &batch.depthWrites);
  glDepthMask(GL_FALSE);
  facingCorners(batch.corners);
  glBegin(GL_QUADS);
  return batch;
}

void addSprite(const SpriteBatch& batch, const Vec3& position, float size) {
  emitFacingSquare(batch.corners, position.x, position.y, position.z, size * 0.5f);
}

void endSprites(const SpriteBatch& batch) {
  glEnd();
  glDisable(GL_TEXTURE_2D);
  if (batch.blend != 0) glDisable(GL_BLEND);
  glDepthMask(batch.depthWrites);
}

void emitTexturedRect(float halfWidth, float halfHeight, float z) {
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-halfWidth, -halfHeight, z);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(halfWidth, -halfHeight, z);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(halfWidth, halfHeight, z);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-halfWidth, halfHeight, z);
}

void drawBackdrop(float grey, float angle, GLuint texture, float z) {
  constexpr float kHalf = 24.0f;
  glColor3f(grey, grey, grey);
  glRotatef(angle, 0.0f, 0.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  emitTexturedRect(kHalf, kHalf, z);
  glEnd();
}

// The error queries only clear the GL error flag, so that a failed copy
// (no render target yet, a lost context) cannot leak into later checks.
void copyToTexture(const GLuint* texture, int width, int height) {
  glGetError();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, *texture);
  glGetError();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glReadBuffer(GL_BACK);
  glGetError();
  glFlush();
  glGetError();
  // RGB, as the back buffer holds it (it has no alpha; an RGB texture
  // samples with alpha 1, as an RGBA copy of it would): the driver can copy
  // the pixels as they are instead of drawing them through a conversion.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
  glGetError();
  glDisable(GL_TEXTURE_2D);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
