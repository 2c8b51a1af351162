// text3d.h: flat outline lettering in the 3D scene.
//
// One outline font, "Arial" or a face with the same metrics, is shared by
// the whole process: 255 display lists (character codes 0..254) of filled
// letters in the z = 0 plane, one em high, with their metrics. Each user
// keeps its own Text3D object; the first init creates the font.
//
//     static Text3D text;
//     text.init();                  // once the GL context exists
//     glTranslatef(-9.0f, -5.5f, -10.0f);
//     glColor3f(0.5f, 0.5f, 0.5f);
//     text.drawString("loose lines");
//
// Without a font (none installed, or no GL context at init) strings draw
// nothing.
#pragma once

#include "platform/api/gl_api.h"

// The view that captions, credits and greetings are laid out in: a 60
// degree perspective from 1 to 100 at the window's shape, with identity
// modelview. *aspect is the caller's width / height of the last frame; a
// minimised window, which has no height, keeps it.
void setLetteringProjection(float* aspect);

class Text3D {
 public:
  // Creates the shared font on the first call of the process; later calls
  // do nothing.
  void init();
  // Draws text in the current colour, starting a quarter of its total
  // advance to the right of the modelview origin. The modelview is left as
  // it was.
  void drawString(const char* text);

  // Sum of the pen advances of text, in em units.
  static float advance(const char* text);
  // The first of the 255 display lists, 0 while there is no font.
  static GLuint listBase();

 private:
  int length_ = 0;  // of the string drawn last
};
