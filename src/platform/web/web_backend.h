// web_backend.h: the platform operations in a browser page.
//
// The page (web/) makes a canvas with the id "canvas" and starts the
// module; this backend is then the platform's own (backend.h):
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
// clock then moves by exactly 1/fps per swap, the held-key script plays at
// clock times, the chosen frames are read back before their swap and
// handed to the page, and the sound device plays at the clock's pace
// into the page's sound tap instead of the speakers.
#pragma once

#include <cstdint>

#include "platform/api/backend.h"

namespace platform {

// Seconds on the reproducible run's clock; only meaningful when
// webScriptedRun() is true.
bool webScriptedRun();
double webScriptedSeconds();

}  // namespace platform
