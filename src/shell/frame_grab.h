// frame_grab.h: the real show, run on the virtual backend, as pictures.
//
// Runs runShow on a hidden window of the chosen size with a fixed frame
// rate, plays a script of held keys, and copies the finished back buffer
// of the chosen frames just before their swap. The show stops after the
// last chosen frame. The timeline follows the show clock at the song's
// 3.837 seconds per order step unless another position source is given,
// so the pictures do not depend on the sound device or the machine's speed.
//
//     FrameGrabRequest request;
//     request.frames = {1, 30, 300};                 // 0 is the empty first frame
//     request.keys = {{2.0, '5', true}, {3.0, '5', false}};
//     for (const GrabbedFrame& f : grabFrames(request))
//       writePng(f.rgb, f.width, f.height);          // rows top first
//
// Like runShow, it can run once per process. Needs a display.
#pragma once

#include <functional>
#include <vector>

#include "shell/main_loop.h"

struct KeyScriptEntry {
  double time;  // seconds on the show clock
  int key;      // virtual-key code ('1'..'7', 'R', 27 for Escape)
  bool down;
};

struct GrabbedFrame {
  int frame = 0;
  int effectIndex = -1;  // the effect the frame drew
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // width * height * 3 bytes, top row first
};

struct FrameGrabRequest {
  int width = 640;
  int height = 480;
  int framesPerSecond = 30;
  // Frame numbers, counted from 0 in drawing order; empty runs the whole
  // show (with beforeSwap to watch it).
  std::vector<int> frames;
  std::vector<KeyScriptEntry> keys;
  // Order step heard, asked once at the end of every frame; empty means
  // the show clock at 3.837 seconds per step.
  std::function<int()> position;
  // Optional: called before each swap with the frame number and its
  // effect index, for callers that inspect GL state themselves.
  std::function<void(int frame, int effectIndex)> beforeSwap;
  // When 0 or more: every frame from this one to the end of the show is
  // grabbed, in place of `frames` (video captures).
  int everyFrameFrom = -1;
  // Optional: receives each grabbed frame as soon as it is read, and the
  // returned list stays empty, so that a long capture needs the memory of
  // one picture. Returning false ends the show after this frame.
  std::function<bool(const GrabbedFrame&)> onFrame;
  // Optional, passed on to runShow (main_loop.h).
  std::function<void()> startMusic;
  std::function<void(StartupStep)> startupStep;
  bool keepTextureImages = false;
};

// How long one order step of the song lasts at its tempo; the show clock
// advances the timeline at this pace when no position source is given.
constexpr double kSecondsPerOrderStep = 3.837;

// The grabbed frames in frame order; fewer when the show ended earlier.
// exitStatus, when given, receives runShow's result.
std::vector<GrabbedFrame> grabFrames(const FrameGrabRequest& request, int* exitStatus = nullptr);
