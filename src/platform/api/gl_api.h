// gl_api.h: the one way the engine, scene, effects and shell reach OpenGL.
//
//     #include "platform/api/gl_api.h"
//     glBegin(GL_QUADS); ... glEnd();
//     gluPerspective(60.0, aspect, 0.1, 100.0);
//
// It gives the OpenGL 1.x API with GLU and the enumerants of the few
// extensions the show uses (multitexture, texture combine and dot3). On the
// desktop that is the system's own GL and GLU, called directly. A build with
// ORMEL_GL_LAYER (the browser build, and the desktop build that tests it)
// has no fixed-function GL of its own: the same names then map onto the
// project's layer over GLES 2 (platform/gl_layer/gl_layer.h), so the code
// that draws never knows which one it runs on. The system headers still
// give the types and enumerants; only the calls change.
//
// On Windows the GL headers want three calling-convention macros that
// <windows.h> would bring, with the rest of the Win32 API: they are defined
// here just for these headers, so drawing code never sees windows.h.
#pragma once

#if defined(_WIN32) && !(defined(WINGDIAPI) && defined(APIENTRY) && defined(CALLBACK))
#define ORMEL_GL_API_OWN_MACROS
#define WINGDIAPI __declspec(dllimport)
#define APIENTRY __stdcall
#define CALLBACK __stdcall
#endif

#include <GL/gl.h>
#include <GL/glext.h>
#if !defined(ORMEL_GL_LAYER) || __has_include(<GL/glu.h>)
#include <GL/glu.h>
#endif

#ifdef ORMEL_GL_API_OWN_MACROS
#undef ORMEL_GL_API_OWN_MACROS
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#endif

#if defined(_WIN32)
// What other systems' GL headers give and Windows' lack: the calling
// convention of GL callbacks and the tessellator's callback type.
#ifndef GLAPIENTRY
#define GLAPIENTRY __stdcall
#endif
typedef void(GLAPIENTRY* _GLUfuncptr)();
#endif

#ifdef ORMEL_GL_LAYER
#include "platform/gl_layer/gl_layer.h"

#define glAlphaFunc ::gl_layer::alphaFunc
#define glBegin ::gl_layer::begin
#define glBindTexture ::gl_layer::bindTexture
#define glBlendFunc ::gl_layer::blendFunc
#define glCallList ::gl_layer::callList
#define glClear ::gl_layer::clear
#define glClearColor ::gl_layer::clearColor
#define glClearDepth ::gl_layer::clearDepth
#define glColor3f ::gl_layer::color3f
#define glColor4f ::gl_layer::color4f
#define glColorMask ::gl_layer::colorMask
#define glCopyTexImage2D ::gl_layer::copyTexImage2D
#define glCullFace ::gl_layer::cullFace
#define glDeleteLists ::gl_layer::deleteLists
#define glDeleteTextures ::gl_layer::deleteTextures
#define glDepthMask ::gl_layer::depthMask
#define glDisable ::gl_layer::disable
#define glEnable ::gl_layer::enable
#define glEnd ::gl_layer::end
#define glEndList ::gl_layer::endList
#define glFinish ::gl_layer::finish
#define glFlush ::gl_layer::submit
#define glFogf ::gl_layer::fogf
#define glFogfv ::gl_layer::fogfv
#define glFogi ::gl_layer::fogi
#define glFrustum ::gl_layer::frustum
#define glGenLists ::gl_layer::genLists
#define glGenTextures ::gl_layer::genTextures
#define glGetBooleanv ::gl_layer::getBooleanv
#define glGetError ::gl_layer::getError
#define glGetFloatv ::gl_layer::getFloatv
#define glGetIntegerv ::gl_layer::getIntegerv
#define glGetLightfv ::gl_layer::getLightfv
#define glGetMaterialfv ::gl_layer::getMaterialfv
#define glGetString ::gl_layer::getString
#define glGetTexEnvfv ::gl_layer::getTexEnvfv
#define glGetTexEnviv ::gl_layer::getTexEnviv
#define glGetTexImage ::gl_layer::getTexImage
#define glGetTexLevelParameteriv ::gl_layer::getTexLevelParameteriv
#define glGetTexParameteriv ::gl_layer::getTexParameteriv
#define glHint ::gl_layer::hint
#define glIsEnabled ::gl_layer::isEnabled
#define glIsList ::gl_layer::isList
#define glIsTexture ::gl_layer::isTexture
#define glLightfv ::gl_layer::lightfv
#define glLineWidth ::gl_layer::lineWidth
#define glLoadIdentity ::gl_layer::loadIdentity
#define glLoadMatrixf ::gl_layer::loadMatrixf
#define glMaterialf ::gl_layer::materialf
#define glMaterialfv ::gl_layer::materialfv
#define glMatrixMode ::gl_layer::matrixMode
#define glNewList ::gl_layer::newList
#define glNormal3f ::gl_layer::normal3f
#define glNormal3fv ::gl_layer::normal3fv
#define glOrtho ::gl_layer::ortho
#define glPixelStorei ::gl_layer::pixelStorei
#define glPopAttrib ::gl_layer::popAttrib
#define glPopMatrix ::gl_layer::popMatrix
#define glPushAttrib ::gl_layer::pushAttrib
#define glPushMatrix ::gl_layer::pushMatrix
#define glReadBuffer ::gl_layer::readBuffer
#define glReadPixels ::gl_layer::readPixels
#define glRotatef ::gl_layer::rotatef
#define glScalef ::gl_layer::scalef
#define glScissor ::gl_layer::scissor
#define glTexCoord2f ::gl_layer::texCoord2f
#define glTexCoord2fv ::gl_layer::texCoord2fv
#define glTexEnvfv ::gl_layer::texEnvfv
#define glTexEnvi ::gl_layer::texEnvi
#define glTexImage2D ::gl_layer::texImage2D
#define glTexParameteri ::gl_layer::texParameteri
#define glTranslatef ::gl_layer::translatef
#define glVertex2f ::gl_layer::vertex2f
#define glVertex3dv ::gl_layer::vertex3dv
#define glVertex3f ::gl_layer::vertex3f
#define glVertex3fv ::gl_layer::vertex3fv
#define glViewport ::gl_layer::viewport
#define gluLookAt ::gl_layer::lookAt
#define gluOrtho2D ::gl_layer::ortho2D
#define gluPerspective ::gl_layer::perspective
#include "platform/gl_layer/gl_layer_unoffered.h"
#endif
