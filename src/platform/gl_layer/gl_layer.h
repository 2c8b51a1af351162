// gl_layer.h: the fixed-function GL that the show draws with, over GLES 2.
//
//     // a build with ORMEL_GL_LAYER reaches these through platform/gl_api.h:
//     glBegin(GL_QUADS); ...           // becomes gl_layer::begin(GL_QUADS)
//     // the backend, around the context it owns:
//     gl_layer::resetContext();        // after the context is created and current
//     gl_layer::flush();               // before every swap
//     void* p = gl_layer::procAddress("glActiveTextureARB");
//
// It covers what the show calls: immediate mode batched into vertex
// buffers (transformed to eye space on the CPU, so a batch runs on across
// matrix changes), the three matrix stacks and the GLU helpers used,
// per-vertex lighting, linear and exponential fog, up to sixteen texture
// units (as many as GLES can sample and pass on), each with its own
// coordinates and texture matrix, with modulate, decal,
// replace, add and the combine environment (replace, modulate, add,
// interpolate, dot3), blending, the alpha test, culling, depth, display
// lists of geometry, the attribute stack by group, copy-to-texture and RGB
// read-back, wide lines. Anything else it is handed is reported once by
// name on standard error and counted (counters().unsupported), never
// silently dropped. One context at a time, main thread only (the layer's
// state is that of the one current context).
//
// The signatures use the plain types behind the GL typedefs, so this header
// needs neither the desktop nor the GLES headers.
#pragma once

namespace gl_layer {

// Context life: forget every object of the previous context and start from
// GL's initial state.
void resetContext();
// The frame is done: draws what is batched. The first glClear after it
// waits until something is drawn, read or copied (or the next flush), so a
// page, which shows its canvas as it stands when the frame callback returns
// and has no swap, never shows the clear that starts the next frame. On a
// swapping surface the pixels are the same.
void flush();
// The layer's own entry point for an extension function, or nullptr.
void* procAddress(const char* name);

// What the layer has done, for the tests and the bench.
struct Counters {
  unsigned drawsLastFrame = 0;  // GLES draw calls of the frame the last flush ended
  unsigned unsupported = 0;     // distinct calls reported as not supported, this process
};
Counters counters();

// Immediate mode.
void begin(unsigned mode);
void end();
void vertex2f(float x, float y);
void vertex3f(float x, float y, float z);
void vertex3fv(const float* v);
void vertex3dv(const double* v);
void color3f(float r, float g, float b);
void color4f(float r, float g, float b, float a);
void texCoord2f(float s, float t);
void texCoord2fv(const float* v);
void multiTexCoord2f(unsigned unit, float s, float t);  // glMultiTexCoord2fARB
void normal3f(float x, float y, float z);
void normal3fv(const float* v);

// Matrices and the GLU helpers.
void matrixMode(unsigned mode);
void loadIdentity();
void loadMatrixf(const float* m);
void pushMatrix();
void popMatrix();
void translatef(float x, float y, float z);
void scalef(float x, float y, float z);
void rotatef(float angle, float x, float y, float z);
void perspective(double fovy, double aspect, double zNear, double zFar);
void lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
            double upX, double upY, double upZ);
void ortho(double left, double right, double bottom, double top, double zNear, double zFar);
void frustum(double left, double right, double bottom, double top, double zNear, double zFar);
void ortho2D(double left, double right, double bottom, double top);

// Fixed state.
void enable(unsigned cap);
void disable(unsigned cap);
void blendFunc(unsigned src, unsigned dst);
void alphaFunc(unsigned func, float ref);
void cullFace(unsigned mode);
void colorMask(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void scissor(int x, int y, int width, int height);
void depthMask(unsigned char flag);
void lineWidth(float width);
void viewport(int x, int y, int width, int height);
void clearColor(float r, float g, float b, float a);
void clearDepth(double depth);
void clear(unsigned mask);
void hint(unsigned target, unsigned mode);
void lightfv(unsigned light, unsigned pname, const float* params);
void materialfv(unsigned face, unsigned pname, const float* params);
void materialf(unsigned face, unsigned pname, float param);
void fogi(unsigned pname, int param);
void fogf(unsigned pname, float param);
void fogfv(unsigned pname, const float* params);
void pushAttrib(unsigned mask);
void popAttrib();
unsigned getError();
void finish();
void submit();  // glFlush

// Textures.
void activeTexture(unsigned unit);
void genTextures(int n, unsigned* names);
void deleteTextures(int n, const unsigned* names);
void bindTexture(unsigned target, unsigned name);
void texParameteri(unsigned target, unsigned pname, int param);
void texImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                unsigned format, unsigned type, const void* pixels);
void texEnvi(unsigned target, unsigned pname, int param);
void texEnvfv(unsigned target, unsigned pname, const float* params);
void copyTexImage2D(unsigned target, int level, unsigned internalFormat, int x, int y, int width,
                    int height, int border);

// Read-back.
void readBuffer(unsigned mode);
void pixelStorei(unsigned pname, int param);
void readPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);

// Queries, from the state the layer keeps (GLES's own where it knows).
unsigned char isEnabled(unsigned cap);
void getIntegerv(unsigned pname, int* params);
void getFloatv(unsigned pname, float* params);
void getBooleanv(unsigned pname, unsigned char* params);
const unsigned char* getString(unsigned name);
void getTexEnviv(unsigned target, unsigned pname, int* params);
void getTexEnvfv(unsigned target, unsigned pname, float* params);
void getLightfv(unsigned light, unsigned pname, float* params);
void getMaterialfv(unsigned face, unsigned pname, float* params);
unsigned char isTexture(unsigned name);
void getTexParameteriv(unsigned target, unsigned pname, int* params);
void getTexLevelParameteriv(unsigned target, int level, unsigned pname, int* params);
void getTexImage(unsigned target, int level, unsigned format, unsigned type, void* pixels);

// Display lists.
unsigned genLists(int range);
void deleteLists(unsigned list, int range);
void newList(unsigned list, unsigned mode);
void endList();
void callList(unsigned list);
unsigned char isList(unsigned list);

}  // namespace gl_layer
