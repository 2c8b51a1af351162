/*
 * Runs the whole show on a virtual backend and collects chosen back-buffer pictures. Size, frame
 * rate and key script are set first; then a hook before each swap decides whether the frame is
 * wanted, reads it, and passes it to the caller's callback or the result list. The same hook ends
 * the show early by requesting a close.
 */
#include "shell/frame_grab.h"

#include "platform/api/gl_api.h"

#include <algorithm>
#include <cstring>

#include "platform/virtual/virtual_backend.h"
#include "shell/main_loop.h"

namespace {

// GL reads bottom row first; pictures are stored top row first. The
// buffers keep their size from one frame to the next.
void readBackBufferTopFirst(int width, int height, std::vector<unsigned char>* bottomFirst,
                            std::vector<unsigned char>* topFirst) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  bottomFirst->resize(row * height);
  topFirst->resize(row * height);
  glReadBuffer(GL_BACK);
  // Rows must be packed tightly: at GL's default alignment of 4, a 5-pixel row of 15 bytes would
  // take 16 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomFirst->data());
  for (int y = 0; y < height; ++y)
    std::memcpy(topFirst->data() + row * y, bottomFirst->data() + row * (height - 1 - y), row);
}

}  // namespace

std::vector<GrabbedFrame> grabFrames(const FrameGrabRequest& request, int* exitStatus) {
  std::vector<int> wanted = request.frames;
  // The hook compares only wanted[next], so the list must rise without repeats: {30, 1, 30}
  // becomes {1, 30}. A second 30 would never match and would block the frames after it.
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
  GrabbedFrame picture;
  std::vector<unsigned char> readBuffer;
  std::size_t next = 0;
  const bool everyFrame = request.everyFrameFrom >= 0;
  vb.setBeforeSwap([&] {
    const int frame = vb.swapCount();
    if (request.beforeSwap) request.beforeSwap(frame, currentEffectIndex());
    const bool chosen = everyFrame ? frame >= request.everyFrameFrom
                                   : next < wanted.size() && wanted[next] == frame;
    if (!chosen) return;
    picture.frame = frame;
    picture.effectIndex = currentEffectIndex();
    vb.getClientSize(&picture.width, &picture.height);
    readBackBufferTopFirst(picture.width, picture.height, &readBuffer, &picture.rgb);
    bool more = true;
    if (request.onFrame)
      more = request.onFrame(picture);
    else
      grabbed.push_back(picture);
    if (!everyFrame && ++next == wanted.size()) more = false;
    // Nothing more to see: ask the show to end after this frame.
    if (!more) vb.requestClose(vb.clockSeconds());
  });

  ShowOptions options;
  options.position = request.position;
  options.startMusic = request.startMusic;
  options.startupStep = request.startupStep;
  options.keepTextureImages = request.keepTextureImages;
  if (!options.position) {
    // Same shape as the player's: whole order steps since the clock reset.
    const double startSeconds = vb.clockSeconds();
    // The cast drops the fraction: 8 seconds after the start, 8 / 3.837 = 2.08 gives step 2.
    options.position = [&vb, startSeconds] {
      return static_cast<int>((vb.clockSeconds() - startSeconds) / kSecondsPerOrderStep);
    };
  }

  // The backend is a local, so it is unset again before it goes out of scope.
  platform::setBackend(&vb);
  const int status = runShow(options);
  platform::setBackend(nullptr);
  if (exitStatus) *exitStatus = status;
  return grabbed;
}
