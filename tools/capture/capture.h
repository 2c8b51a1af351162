// capture.h: one capture of the show, from the options to the files.
//
//     CaptureOptions options;                 // parsed from the command line
//     int status = runCapture(options);       // 0 when the output is complete
//
// The show runs from its start on the virtual backend (hidden window,
// fixed-step clock, scripted keys) with the music pre-rendered and played
// into a virtual sound device. Frames go to ffmpeg over a pipe as raw RGB
// (then the sound is added as the audio track), or to PNG files; the sound
// goes to a WAV file. Messages go to standard error.
#pragma once

#include <atomic>

#include "capture_options.h"

// The exit status of an interruption (platform::onInterrupt), 0 while
// there is none: the capture ends after the current frame, removes what it
// wrote and ends with that status. The interruption ends the encoders too,
// so a capture waiting on a stalled one goes on at once.
extern std::atomic<int> gCaptureInterrupted;

int runCapture(const CaptureOptions& options);
