// web_backend.h: the platform operations in a browser page.
//
// The page (web/) makes a canvas with the id "canvas" and starts the
// module; the page's backend is then the build's own (backend.h):
//
//     window       the canvas, its WebGL context, the drawing buffer size
//     keys         the page's key events as virtual-key codes ('1', 'R', 27)
//     clock        the page's millisecond clock, in microseconds
//     boxes        notices on the page (a page cannot wait for an answer:
//                  each box takes its default button)
//     title        the document's title
//
// The page may ask for a reproducible run instead (tests compare it with
// the desktop's captures): Module.ormelScript = {fps, keys, grabs}. The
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

}  // namespace platform
