// material.cpp: lighting, blending, culling and the texture set-ups.
#include "scene/material.h"

#include "platform/api/gl_api.h"

#include <cmath>

#include "engine/node_arena.h"
#include "engine/portable_math.h"
#include "engine/variable.h"
#include "scene/extensions.h"
#include "scene/render_helpers.h"

namespace {

constexpr int kNoBumpMap = -1;

// The circling light of the bump path: radius 25 around the vertical axis,
// one turn every 2 pi seconds, at a height of 15 that wobbles by 5 with a
// period of 8 pi / 3.
constexpr float kBumpLightRadius = 25.0f;
constexpr float kBumpLightHeight = 15.0f;
constexpr float kBumpLightWobble = 5.0f;
constexpr float kBumpLightWobbleRate = 0.75f;
// Not read by the dot3 set-up; a full alpha keeps the colour well formed.
constexpr float kBumpLightAlpha = 1.0f;

Vec3 bumpLightDirection(float t) {
  const Vec3 circling{kBumpLightRadius * pmath::cos(t),
                      kBumpLightWobble * pmath::sin(kBumpLightWobbleRate * t) + kBumpLightHeight,
                      kBumpLightRadius * pmath::sin(t)};
  Vec3 d;
  normalize(d, circling);
  return d;
}

// Per-pixel lighting: colour = 4 * dot(constant - 0.5, texel - 0.5). The
// direction goes in as it is, not mapped from -1..1 into 0..1 first, so the
// surface is lit as from 2d - 1 (clamped); the content's look depends on it.
void setUpDot3(const Vec3& direction) {
  const GLfloat colour[4] = {direction.x, direction.y, direction.z, kBumpLightAlpha};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_CONSTANT);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
}

}  // namespace

Material::Material() : zarnScene(SceneTypeMaterial) {
  addParameter(newNode<zarnRTIVarInt>(), "lighting")->setInt(1);
  addParameter(newNode<zarnRTIVarInt>(), "blend")->setInt(0);
  addParameter(newNode<zarnRTIVarInt>(), "culling")->setInt(1);
}

void Material::applyState(zarnScene* root) {
  if (intParameter("lighting") != 0 && root->lightDepth != 0) {
    glEnable(GL_LIGHTING);
    root->renderMode |= RenderNormals;
  } else {
    glDisable(GL_LIGHTING);
  }
  const int blend = intParameter("blend");
  if (blend != 0) applyBlendMode(blend);
  applyCullMode(intParameter("culling"));
}

int Material::update(float time, float delta) {
  zarnScene* r = sceneRoot();
  const int32_t savedMode = r->renderMode;
  applyState(r);
  const int children = zarnScene::update(time, delta);
  r->renderMode = savedMode;
  return children;
}

zarnMtrlUVTexture::zarnMtrlUVTexture() {
  addParameter(newNode<zarnRTIVarInt>(), "unit")->setInt(0);
  addParameter(newNode<zarnRTIVarInt>(), "handle")->setInt(0);
  addParameter(newNode<zarnRTIVarInt>(), "vnasuv")->setInt(0);
  addParameter(newNode<zarnRTIVarInt>(), "bump")->setInt(kNoBumpMap);
}

int zarnMtrlUVTexture::update(float time, float delta) {
  // Parameters are updated here and once more by the traversal below.
  updateParameters(time, delta);
  selectTextureUnit(GL_TEXTURE0_ARB + intParameter("unit"));
  const GLuint handle = static_cast<GLuint>(intParameter("handle"));
  const int bump = intParameter("bump");

  zarnScene* r = sceneRoot();
  const int32_t savedMode = r->renderMode;
  r->renderMode |= RenderTexCoords;
  if (intParameter("vnasuv") != 0) r->renderMode |= RenderEnvMap;

  glEnable(GL_TEXTURE_2D);  // on the unit "unit" selected
  if (bump == kNoBumpMap) {
    glBindTexture(GL_TEXTURE_2D, handle);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    const Vec3 direction = bumpLightDirection(time);
    // The bump map brings its own per-pixel normals: the mesh's normals and
    // environment coordinates are not wanted, only its own uv.
    r->renderMode = RenderTexCoords;
    // The bump map and its combiner always go on unit 0, while texturing was
    // switched on for "unit" above: with a "unit" other than 0, unit 0 keeps
    // the enable state its parent gave it.
    selectTextureUnit(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bump));
    setUpDot3(direction);
  }
  selectTextureUnit(GL_TEXTURE0_ARB);

  applyState(r);
  const int children = zarnScene::update(time, delta);
  r->renderMode = savedMode;
  return children;
}

void zarnMtrlUVTexture::getClassName(char* buffer, int length) {
  copyClassName("zarnMtrlUVTexture", buffer, length);
}
