// web_backend.h: the platform operations in a browser page.
//
// The page (web/) makes a canvas with the id "canvas" and starts the
// module; the page's backend is then the build's own (backend.h):
//
//     window       the canvas, its WebGL context, the drawing buffer size
//     keys         the page's key events as virtual-key codes ('1', 'R', 27)
//     clock        the page's clock (Module.ormelClock, which stands still
//                  while the page is hidden), in microseconds
//     size         the canvas's drawing buffer; the page may ask for
//                  another (Module.ormelCanvasSize), taken at the next frame
//     boxes        notices on the page (a page cannot wait for an answer:
//                  each box takes its default button)
//     title        the document's title
//
// The page may ask for a reproducible run instead (tests compare it with
// the desktop's captures): Module.ormelScript = {fps, keys, grabs, size}. The
// build's own backend is then a VirtualBackend over a hidden page backend
// (one that takes no keys), set up from the script: its clock moves by
// exactly 1/fps per swap, the held keys play at clock times, the chosen
// frames are read back before their swap and handed to the page
// (Module.ormelGrabbed), and the sound device plays at the clock's pace
// into the page's sound tap instead of the speakers.
//
//     if (platform::VirtualBackend* run = platform::webScriptedBackend())
//       seconds = run->clockSeconds();
#pragma once

#include "platform/virtual/virtual_backend.h"

namespace platform {

// The scripted run's backend; nullptr when a viewer watches the show.
VirtualBackend* webScriptedBackend();

// The page's clock (Module.ormelClock), which stands still while the page
// is hidden: the frame clock of the page's backend, and the silent sound
// device's when the page has no sound.
double pageClockSeconds();

// Reads the frame in the back buffer and hands it to the page
// (Module.ormelGrabbed[frame]: width, height, RGBA bottom row first).
void handFrameToPage(int frame);

}  // namespace platform
