// progress_display.h: what a capture shows on the terminal while it works.
//
//     auto bar = openTerminalPreRenderBar();   // for SoundStreamer::preRender
//     FrameProgress bar(7200, true);
//     bar.frameDone();        // "[=====>    ] 1234/7200 frames  85.3 fps  0:42 left"
//     bar.finish();
//
// On a terminal the line is redrawn in place a few times a second; into a
// file or pipe a line is written every tenth of the work instead.
#pragma once

#include <chrono>
#include <memory>

#include "platform/api/progress_window.h"

// Shows the music pre-render's percentage as a bar on standard error, in
// place of the platform's progress window.
std::unique_ptr<platform::ProgressWindow> openTerminalPreRenderBar();

class FrameProgress {
 public:
  // total: frames expected, an estimate when the show decides the end.
  FrameProgress(long total, bool enabled);
  void frameDone();
  // The last line, with the frame count reached.
  void finish();

 private:
  void draw(bool last);

  using Clock = std::chrono::steady_clock;
  long total_;
  bool enabled_;
  bool terminal_;
  long done_ = 0;
  long nextMilestone_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};
