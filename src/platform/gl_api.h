// gl_api.h: the one way the engine, scene, effects and shell reach OpenGL.
//
//     #include "platform/gl_api.h"
//     glBegin(GL_QUADS); ... glEnd();
//     gluPerspective(60.0, aspect, 0.1, 100.0);
//
// It gives the OpenGL 1.x API with GLU and the enumerants of the few
// extensions the show uses (multitexture, texture combine and dot3). On the
// desktop that is the system's own GL and GLU, called directly. A build with
// no fixed-function GL of its own maps the same names onto the project's
// layer instead, so the code that draws never knows which one it runs on.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
