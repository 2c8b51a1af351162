// extensions.h: the GL extension entry points the system needs: the
// multitexture unit selector and the per-unit texture coordinate.
//
// loadExtensions runs once, right after the GL context exists. Without the
// multitexture entry point nothing else can run, so a missing one is shown
// in a box ("glActiveTextureARB", captioned "error") and ends the process
// with exit status 1.
//
//     loadExtensions();
//     selectTextureUnit(GL_TEXTURE0_ARB + 1);
//     multiTexCoord(GL_TEXTURE0_ARB + 1, s, t);  // inside glBegin/glEnd
#pragma once

#include "platform/api/gl_api.h"

void loadExtensions();
// Selects the active texture unit through the looked-up entry point.
void selectTextureUnit(GLenum unit);
// The current texture coordinate of one unit (glTexCoord sets unit 0's).
void multiTexCoord(GLenum unit, float s, float t);
