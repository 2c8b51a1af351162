#include "shell/frame_grab.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/virtual_backend.h"
#include "shell/main_loop.h"

namespace {

// GL reads bottom row first; pictures are stored top row first.
std::vector<unsigned char> readBackBufferTopFirst(int width, int height) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::vector<unsigned char> bottomFirst(row * height);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomFirst.data());
  std::vector<unsigned char> topFirst(bottomFirst.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&topFirst[row * y], &bottomFirst[row * (height - 1 - y)], row);
  return topFirst;
}

}  // namespace

std::vector<GrabbedFrame> grabFrames(const FrameGrabRequest& request, int* exitStatus) {
  std::vector<int> wanted = request.frames;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

  platform::VirtualBackend vb;
  vb.setFrameRate(request.framesPerSecond);
  vb.setWindowSize(request.width, request.height);
  for (const KeyScriptEntry& entry : request.keys) {
    if (entry.down)
      vb.pressKey(entry.time, entry.key);
    else
      vb.releaseKey(entry.time, entry.key);
  }

  std::vector<GrabbedFrame> grabbed;
  std::size_t next = 0;
  vb.setBeforeSwap([&] {
    const int frame = vb.swapCount();
    if (request.beforeSwap) request.beforeSwap(frame, currentEffectIndex());
    if (next < wanted.size() && wanted[next] == frame) {
      GrabbedFrame picture;
      picture.frame = frame;
      picture.effectIndex = currentEffectIndex();
      int width = 0, height = 0;
      vb.getClientSize(&width, &height);
      picture.width = width;
      picture.height = height;
      picture.rgb = readBackBufferTopFirst(width, height);
      grabbed.push_back(std::move(picture));
      // Nothing more to see: ask the show to end after this frame.
      if (++next == wanted.size()) vb.requestClose(vb.clockSeconds());
    }
  });

  ShowOptions options;
  options.position = request.position;
  if (!options.position) {
    // Same shape as the player's: whole order steps since the clock reset.
    const double startSeconds = vb.clockSeconds();
    options.position = [&vb, startSeconds] {
      return static_cast<int>((vb.clockSeconds() - startSeconds) / kSecondsPerOrderStep);
    };
  }

  platform::setBackend(&vb);
  const int status = runShow(options);
  platform::setBackend(nullptr);
  if (exitStatus) *exitStatus = status;
  return grabbed;
}
