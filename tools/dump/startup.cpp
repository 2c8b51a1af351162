#include "startup.h"

#include <cstdio>

#include "shell/frame_grab.h"

namespace {

bool startOnce() {
  FrameGrabRequest request;
  request.frames = {0};  // the first frame: effects initialised, nothing drawn yet
  // The music comes after every piece of content; a dump needs no sound.
  request.startMusic = [] {};
  request.keepTextureImages = true;  // the dump writes them
  int status = -1;
  const bool grabbed = grabFrames(request, &status).size() == 1;
  if (!grabbed || status != 0) {
    std::fprintf(stderr, "ormel-dump: the start-up could not run (no display or GL context?)\n");
    return false;
  }
  return true;
}

}  // namespace

bool runStartup() {
  static const bool started = startOnce();
  return started;
}
