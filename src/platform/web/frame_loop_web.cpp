#include <GLES2/gl2.h>
#include <emscripten.h>

#include "platform/api/frame_loop.h"
#include "platform/web/web_backend.h"

namespace platform {

namespace {

// The page follows the show through these (see web/page.js).
EM_JS(void, ormel_report_frame, (int effectIndex, int position, double milliseconds), {
  var report = Module['ormelFrame'];
  if (report) report(effectIndex, position, milliseconds);
});
EM_JS(void, ormel_report_end, (int status), {
  var report = Module['ormelEnded'];
  if (report) report(status);
});

struct Loop {
  FrameFunction frame = nullptr;
  FinishFunction finish = nullptr;
};

Loop gLoop;

// Each report carries the milliseconds the frame took; in a scripted run
// that includes the rasteriser finishing it, as the desktop's benchmark
// measures: reading a pixel back waits for every command before it (a
// WebGL finish need not).
void step(void*) {
  const double start = emscripten_get_now();
  FrameReport report;
  const bool more = gLoop.frame(&report);
  if (webScriptedBackend()) {
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  }
  ormel_report_frame(report.effectIndex, report.position, emscripten_get_now() - start);
  if (more) return;
  emscripten_cancel_main_loop();
  ormel_report_end(gLoop.finish());
}

}  // namespace

// One frame per display refresh, as the browser paces its animation
// callbacks; a scripted run (its clock does not follow the wall clock)
// goes as fast as the frames can be drawn.
int runFrameLoop(FrameFunction frame, FinishFunction finish) {
  gLoop = Loop{frame, finish};
  emscripten_set_main_loop_arg(step, nullptr, 0, false);
  if (webScriptedBackend()) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 0);
  return 0;
}

}  // namespace platform
