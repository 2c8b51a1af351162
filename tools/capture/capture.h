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

// Set by a signal handler: the capture ends after the current frame and
// removes what it wrote.
extern std::atomic<bool> gCaptureInterrupted;

int runCapture(const CaptureOptions& options);
