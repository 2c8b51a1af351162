// extensions.h: the one GL extension entry point the system needs.
//
// loadExtensions runs once, right after the GL context exists. Without the
// multitexture entry point nothing else can run, so a missing one is shown
// in a box ("glActiveTextureARB", captioned "error") and ends the process
// with exit status 1.
//
//     loadExtensions();
//     selectTextureUnit(GL_TEXTURE0_ARB + 1);
#pragma once

#include "platform/gl_api.h"

void loadExtensions();
// Selects the active texture unit through the looked-up entry point.
void selectTextureUnit(GLenum unit);
