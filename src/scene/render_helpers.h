// render_helpers.h: the immediate-mode helpers that scene nodes, effects and
// the main loop share: numbered blend and cull modes, the camera-facing
// sprite and its corners for batches, the textured rectangle and the copy
// of the back buffer into a texture.
//
//     applyBlendMode(1);                       // additive
//     drawSprite(&position, 2.0f, flare, 1);   // glowing dot, depth-tested
//     copyToTexture(&renderTarget, 256, 256);  // then the frame starts over
#pragma once

#include "platform/api/gl_api.h"

struct Vec3;

// 1 additive, 2 multiplicative, 3 alpha blending, anything else off.
void applyBlendMode(int mode);
// 0 off, 1 cull back faces, 2 cull front faces, anything else unchanged.
void applyCullMode(int mode);
// A textured square of side size centred on position, facing the eye,
// depth-tested but not writing depth.
void drawSprite(const Vec3* position, float size, GLuint texture, int blend);
// Many such squares with one texture and blend mode under one modelview,
// in one glBegin/glEnd, each exactly as drawSprite would draw it alone:
//
//     SpriteBatch batch = beginSprites(flare, 1);
//     for (const Vec3& p : dots) addSprite(batch, p, 2.0f);
//     endSprites(batch);
//
// Between begin and end only addSprite (and glColor) may be called.
struct SpriteBatch {
  float corners[4][3];
  GLboolean depthWrites;
  int blend;
};
SpriteBatch beginSprites(GLuint texture, int blend);
void addSprite(const SpriteBatch& batch, const Vec3& position, float size);
void endSprites(const SpriteBatch& batch);
// For clouds of camera-facing squares drawn in one batch: the offsets
// -right - up, right - up, right + up, -right + up of the eye's axes read
// from the current modelview, counter-clockwise from the lower left, and,
// between glBegin(GL_QUADS) and glEnd(), the square of half side half
// centred on (x, y, z) spanned by them, carrying the whole texture as
// emitTexturedRect does. drawSprite is one such square.
void facingCorners(float corners[4][3]);
void emitFacingSquare(const float corners[4][3], float x, float y, float z, float half);
// Between glBegin(GL_QUADS) and glEnd(): the four corners of a rectangle of
// half extents halfWidth x halfHeight centred on the view axis at depth z,
// counter-clockwise from the lower left, carrying the whole texture
// (0,0) (1,0) (1,1) (0,1). Backdrops and layered echoes share it so their
// corner order and texture mapping cannot drift apart.
void emitTexturedRect(float halfWidth, float halfHeight, float z);
// A 48 x 48 textured square at depth z, turned angle degrees about the
// view axis and tinted grey; texturing stays enabled. The main loop's
// scenes and the shade cluster lay the same backdrop through it.
void drawBackdrop(float grey, float angle, GLuint texture, float z);
// The lower-left width x height pixels of the back buffer become the image
// of *texture; colour and depth are cleared afterwards.
void copyToTexture(const GLuint* texture, int width, int height);
