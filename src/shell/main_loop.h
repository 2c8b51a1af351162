// main_loop.h: the whole show, from the first random seed to shutdown.
//
// runShow seeds the random stream, opens the window, builds the textures,
// initialises the seven effects, starts the music and then draws one frame
// after another, choosing the effect from the music position and the held
// number keys, until the song reaches order step 32, Escape is pressed or
// the window is asked to close:
//
//     int main() { return runShow(); }
//
// or, one frame per call, as main.cpp does for every platform:
//
//     if (!startShow()) return 1;
//     while (showFrame()) {}
//     return finishShow();
//
// It runs on whatever platform backend is installed, so a tool can run the
// very same show on the virtual backend (see frame_grab.h). The effects
// are global objects initialised once, so a process runs the show once.
#pragma once

#include <cstdint>
#include <functional>

// The steps of the start-up, in the order they are done.
enum class StartupStep { WindowOpen, TexturesBuilt, EffectsReady, MusicStarted };

struct ShowOptions {
  // Called once per frame, after the frame has ended, instead of asking the
  // music player for the order step being heard; lets captures and tests
  // drive the timeline without depending on the sound device.
  std::function<int()> position;
  // Called instead of making and starting the show's music player, right
  // after the frame clock is reset: a capture plays the song itself into a
  // virtual sound device and reports the order step heard through
  // `position`, which must then be set too.
  std::function<void()> startMusic;
  // Told as each start-up step is done (benchmarks, progress displays).
  std::function<void(StartupStep)> startupStep;
  // The float images of the textures stay in memory after start-up (for
  // the content dump); the show frees them once the effects are ready,
  // since from then on only the GPU's copies are drawn.
  bool keepTextureImages = false;
};

// 0 after the end of the song, Escape or a close request; 1 when the window
// could not be opened. A missing multitexture entry point ends the process
// with status 1. The same as startShow, showFrame until it says the show
// has ended, then finishShow.
int runShow(const ShowOptions& options = {});

// The three parts of runShow, for a frame loop that the platform drives
// (the browser calls back once per display refresh instead of letting a
// loop run). startShow is false when the window could not be opened;
// showFrame draws one frame and is false once the show has ended (nothing
// is drawn when Escape was held as the loop would begin); finishShow closes
// the window, stops the music and gives the exit status.
bool startShow(const ShowOptions& options = {});
bool showFrame();
int finishShow();

// The effect the current frame draws, -1 before the first selection. Read
// it in a before-swap hook to learn what the frame showed.
int currentEffectIndex();
// After a frame: the effect it drew (-1 for none) and the order step of the
// music heard when it ended (0 before the first frame).
int drawnEffectIndex();
int currentPosition();
// After a frame: the show's clock (the time the next frame draws at) and
// the music's tick being heard (0 when the options' position stands in for
// the player).
float currentTime();
std::uint32_t currentTicksHeard();
