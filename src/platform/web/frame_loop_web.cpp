#include <GLES2/gl2.h>
#include <emscripten.h>

#include "platform/api/frame_loop.h"
#include "platform/web/web_backend.h"

namespace platform {

namespace {

// The page follows the show through these (see web/page.js).
EM_JS(void, ormel_report_frame, (int effectIndex, int position, double milliseconds, double time, double ticks), {
  var report = Module['ormelFrame'];
  if (report) report(effectIndex, position, milliseconds, time, ticks);
});
// Whether the page wants the frame just drawn (Module.ormelGrabNext, reset
// once it is taken); a scripted run grabs its chosen frames itself.
EM_JS(int, ormel_grab_wanted, (), {
  if (!Module['ormelGrabNext']) return 0;
  Module['ormelGrabNext'] = false;
  return 1;
});
EM_JS(void, ormel_report_end, (int status), {
  var report = Module['ormelEnded'];
  if (report) report(status);
});

struct Loop {
  FrameFunction frame = nullptr;
  FinishFunction finish = nullptr;
  int frames = 0;  // reported so far
};

Loop gLoop;

// Each report carries the milliseconds the frame took; in a scripted run
// that includes the rasteriser finishing it, as the desktop's benchmark
// measures: reading a pixel back waits for every command before it (a
// WebGL finish need not). The frame is still in the drawing buffer here
// (the layer holds back the clear that follows the swap), so a grab the
// page asked for reads what the viewer sees.
void step(void*) {
  const double start = emscripten_get_now();
  FrameReport report;
  const bool more = gLoop.frame(&report);
  if (webScriptedBackend()) {
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  } else if (ormel_grab_wanted()) {
    handFrameToPage(gLoop.frames);
  }
  ++gLoop.frames;
  ormel_report_frame(report.effectIndex, report.position, emscripten_get_now() - start, report.time,
                     report.ticksHeard);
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
