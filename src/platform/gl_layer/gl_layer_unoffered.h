// gl_layer_unoffered.h: the OpenGL 1.x functions the layer does not offer,
// made unusable in a layer build (included last by platform/gl_api.h).
//
// The system's GL headers still declare every GL function, and a call the
// layer does not map would reach the system's libGL (or GLES itself) while
// the layer's GLES context is current: it would compile, link and draw
// something else, or nothing. Poisoned, such a call does not compile:
//     glGetIntegerv(GL_VIEWPORT, v);   // error: attempt to use poisoned "glGetIntegerv"
// Mapping a function in gl_api.h means taking it off this list.
#pragma once

#pragma GCC poison glClearIndex glIndexMask glLogicOp glFrontFace glPointSize glLineStipple
#pragma GCC poison glPolygonMode glPolygonOffset glPolygonStipple glGetPolygonStipple glEdgeFlag
#pragma GCC poison glEdgeFlagv glClipPlane glGetClipPlane glDrawBuffer glEnableClientState
#pragma GCC poison glDisableClientState glGetDoublev glPushClientAttrib glPopClientAttrib
#pragma GCC poison glRenderMode glDepthFunc glDepthRange glClearAccum glAccum glLoadMatrixd
#pragma GCC poison glMultMatrixd glMultMatrixf glRotated glScaled glTranslated glCallLists
#pragma GCC poison glListBase glVertex2d glVertex2i glVertex2s glVertex3d glVertex3i glVertex3s
#pragma GCC poison glVertex4d glVertex4f glVertex4i glVertex4s glVertex2dv glVertex2fv glVertex2iv
#pragma GCC poison glVertex2sv glVertex3iv glVertex3sv glVertex4dv glVertex4fv glVertex4iv
#pragma GCC poison glVertex4sv glNormal3b glNormal3d glNormal3i glNormal3s glNormal3bv glNormal3dv
#pragma GCC poison glNormal3iv glNormal3sv glIndexd glIndexf glIndexi glIndexs glIndexub glIndexdv
#pragma GCC poison glIndexfv glIndexiv glIndexsv glIndexubv glColor3b glColor3d glColor3i glColor3s
#pragma GCC poison glColor3ub glColor3ui glColor3us glColor4b glColor4d glColor4i glColor4s
#pragma GCC poison glColor4ub glColor4ui glColor4us glColor3bv glColor3dv glColor3fv glColor3iv
#pragma GCC poison glColor3sv glColor3ubv glColor3uiv glColor3usv glColor4bv glColor4dv glColor4fv
#pragma GCC poison glColor4iv glColor4sv glColor4ubv glColor4uiv glColor4usv glTexCoord1d
#pragma GCC poison glTexCoord1f glTexCoord1i glTexCoord1s glTexCoord2d glTexCoord2i glTexCoord2s
#pragma GCC poison glTexCoord3d glTexCoord3f glTexCoord3i glTexCoord3s glTexCoord4d glTexCoord4f
#pragma GCC poison glTexCoord4i glTexCoord4s glTexCoord1dv glTexCoord1fv glTexCoord1iv glTexCoord1sv
#pragma GCC poison glTexCoord2dv glTexCoord2iv glTexCoord2sv glTexCoord3dv glTexCoord3fv
#pragma GCC poison glTexCoord3iv glTexCoord3sv glTexCoord4dv glTexCoord4fv glTexCoord4iv
#pragma GCC poison glTexCoord4sv glRasterPos2d glRasterPos2f glRasterPos2i glRasterPos2s
#pragma GCC poison glRasterPos3d glRasterPos3f glRasterPos3i glRasterPos3s glRasterPos4d
#pragma GCC poison glRasterPos4f glRasterPos4i glRasterPos4s glRasterPos2dv glRasterPos2fv
#pragma GCC poison glRasterPos2iv glRasterPos2sv glRasterPos3dv glRasterPos3fv glRasterPos3iv
#pragma GCC poison glRasterPos3sv glRasterPos4dv glRasterPos4fv glRasterPos4iv glRasterPos4sv
#pragma GCC poison glRectd glRectf glRecti glRects glRectdv glRectfv glRectiv glRectsv
#pragma GCC poison glVertexPointer glNormalPointer glColorPointer glIndexPointer glTexCoordPointer
#pragma GCC poison glEdgeFlagPointer glGetPointerv glArrayElement glDrawArrays glDrawElements
#pragma GCC poison glInterleavedArrays glShadeModel glLightf glLighti glLightiv glGetLightiv
#pragma GCC poison glLightModelf glLightModeli glLightModelfv glLightModeliv glMateriali
#pragma GCC poison glMaterialiv glGetMaterialiv glColorMaterial glPixelZoom glPixelStoref
#pragma GCC poison glPixelTransferf glPixelTransferi glPixelMapfv glPixelMapuiv glPixelMapusv
#pragma GCC poison glGetPixelMapfv glGetPixelMapuiv glGetPixelMapusv glBitmap glDrawPixels
#pragma GCC poison glCopyPixels glStencilFunc glStencilMask glStencilOp glClearStencil glTexGend
#pragma GCC poison glTexGenf glTexGeni glTexGendv glTexGenfv glTexGeniv glGetTexGendv glGetTexGenfv
#pragma GCC poison glGetTexGeniv glTexEnvf glTexEnviv glTexParameterf glTexParameterfv
#pragma GCC poison glTexParameteriv glGetTexParameterfv glGetTexLevelParameterfv glTexImage1D
#pragma GCC poison glPrioritizeTextures glAreTexturesResident glTexSubImage1D glTexSubImage2D
#pragma GCC poison glCopyTexImage1D glCopyTexSubImage1D glCopyTexSubImage2D glMap1d glMap1f glMap2d
#pragma GCC poison glMap2f glGetMapdv glGetMapfv glGetMapiv glEvalCoord1d glEvalCoord1f
#pragma GCC poison glEvalCoord1dv glEvalCoord1fv glEvalCoord2d glEvalCoord2f glEvalCoord2dv
#pragma GCC poison glEvalCoord2fv glMapGrid1d glMapGrid1f glMapGrid2d glMapGrid2f glEvalPoint1
#pragma GCC poison glEvalPoint2 glEvalMesh1 glEvalMesh2 glFogiv glFeedbackBuffer glPassThrough
#pragma GCC poison glSelectBuffer glInitNames glLoadName glPushName glPopName glDrawRangeElements
#pragma GCC poison glTexImage3D glTexSubImage3D glCopyTexSubImage3D glColorTable glColorSubTable
#pragma GCC poison glColorTableParameteriv glColorTableParameterfv glCopyColorSubTable
#pragma GCC poison glCopyColorTable glGetColorTable glGetColorTableParameterfv
#pragma GCC poison glGetColorTableParameteriv glBlendEquation glBlendColor glHistogram
#pragma GCC poison glResetHistogram glGetHistogram glGetHistogramParameterfv
#pragma GCC poison glGetHistogramParameteriv glMinmax glResetMinmax glGetMinmax
#pragma GCC poison glGetMinmaxParameterfv glGetMinmaxParameteriv glConvolutionFilter1D
#pragma GCC poison glConvolutionFilter2D glConvolutionParameterf glConvolutionParameterfv
#pragma GCC poison glConvolutionParameteri glConvolutionParameteriv glCopyConvolutionFilter1D
#pragma GCC poison glCopyConvolutionFilter2D glGetConvolutionFilter glGetConvolutionParameterfv
#pragma GCC poison glGetConvolutionParameteriv glSeparableFilter2D glGetSeparableFilter
#pragma GCC poison glActiveTexture glClientActiveTexture glCompressedTexImage1D
#pragma GCC poison glCompressedTexImage2D glCompressedTexImage3D glCompressedTexSubImage1D
#pragma GCC poison glCompressedTexSubImage2D glCompressedTexSubImage3D glGetCompressedTexImage
#pragma GCC poison glMultiTexCoord1d glMultiTexCoord1dv glMultiTexCoord1f glMultiTexCoord1fv
#pragma GCC poison glMultiTexCoord1i glMultiTexCoord1iv glMultiTexCoord1s glMultiTexCoord1sv
#pragma GCC poison glMultiTexCoord2d glMultiTexCoord2dv glMultiTexCoord2f glMultiTexCoord2fv
#pragma GCC poison glMultiTexCoord2i glMultiTexCoord2iv glMultiTexCoord2s glMultiTexCoord2sv
#pragma GCC poison glMultiTexCoord3d glMultiTexCoord3dv glMultiTexCoord3f glMultiTexCoord3fv
#pragma GCC poison glMultiTexCoord3i glMultiTexCoord3iv glMultiTexCoord3s glMultiTexCoord3sv
#pragma GCC poison glMultiTexCoord4d glMultiTexCoord4dv glMultiTexCoord4f glMultiTexCoord4fv
#pragma GCC poison glMultiTexCoord4i glMultiTexCoord4iv glMultiTexCoord4s glMultiTexCoord4sv
#pragma GCC poison glLoadTransposeMatrixd glLoadTransposeMatrixf glMultTransposeMatrixd
#pragma GCC poison glMultTransposeMatrixf glSampleCoverage glActiveTextureARB
#pragma GCC poison glClientActiveTextureARB glMultiTexCoord1dARB glMultiTexCoord1dvARB
#pragma GCC poison glMultiTexCoord1fARB glMultiTexCoord1fvARB glMultiTexCoord1iARB
#pragma GCC poison glMultiTexCoord1ivARB glMultiTexCoord1sARB glMultiTexCoord1svARB
#pragma GCC poison glMultiTexCoord2dARB glMultiTexCoord2dvARB glMultiTexCoord2fARB
#pragma GCC poison glMultiTexCoord2fvARB glMultiTexCoord2iARB glMultiTexCoord2ivARB
#pragma GCC poison glMultiTexCoord2sARB glMultiTexCoord2svARB glMultiTexCoord3dARB
#pragma GCC poison glMultiTexCoord3dvARB glMultiTexCoord3fARB glMultiTexCoord3fvARB
#pragma GCC poison glMultiTexCoord3iARB glMultiTexCoord3ivARB glMultiTexCoord3sARB
#pragma GCC poison glMultiTexCoord3svARB glMultiTexCoord4dARB glMultiTexCoord4dvARB
#pragma GCC poison glMultiTexCoord4fARB glMultiTexCoord4fvARB glMultiTexCoord4iARB
#pragma GCC poison glMultiTexCoord4ivARB glMultiTexCoord4sARB glMultiTexCoord4svARB
#pragma GCC poison glBlendEquationSeparateATI
