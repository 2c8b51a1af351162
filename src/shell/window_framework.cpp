/*
 * Opens a window with a current GL context through the platform layer, and keeps its state in
 * file-wide globals. openWindow must succeed before keys are queried or frames ended, since it
 * clears the key tables and sets the clock's origin. Key queries first drain the event queue into
 * those tables, and endFrame presents the picture and turns the platform counter into seconds.
 * Success flags set during opening tell closeWindow which resources to release.
 */
#include "shell/window_framework.h"

#include "platform/api/gl_api.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/api/clock.h"
#include "platform/api/input.h"
#include "platform/api/message_box.h"
#include "platform/api/window.h"

namespace {

constexpr int kKeyCount = 256;
constexpr int kFramesPerTitle = 100;
constexpr const char* kTitleFormat = "Ormel OpenGL Demo   -=[ FPS:%.0f ]=-";

// origin is in counter ticks, while time, delta and lastStamp are in seconds. A negative lastStamp
// marks that no frame has ended yet, which no real time since origin can be. rateSum and
// frameCount cover the current title interval only.
struct FrameClock {
  std::uint64_t frequency = 1;
  std::uint64_t origin = 0;
  double time = 0.0;
  double delta = 0.0;
  double lastStamp = -1.0;
  double rateSum = 0.0;
  int frameCount = 0;
};

bool gFullscreen = true;
bool gWindowOpen = false;
bool gHaveWindow = false;
bool gHaveDeviceContext = false;
bool gHaveGlContext = false;
// Held: between a key's down and up events. Pressed: went down since the
// key was last asked about, so that a tap shorter than a frame, pressed
// and released between two queries, still counts once.
bool gKeyTable[kKeyCount] = {};
bool gKeyPressed[kKeyCount] = {};
bool gCloseRequested = false;
FrameClock gClock;
char gTitle[96];
platform::PixelFormat gPixelFormat;
bool gPixelFormatFilled = false;

void showError(const char* text, platform::MessageIcon icon) {
  platform::showMessageBox(text, "ERROR", platform::MessageButtons::Ok, icon);
}

void showShutdownError(const char* text) {
  platform::showMessageBox(text, "SHUTDOWN ERROR", platform::MessageButtons::Ok,
                           platform::MessageIcon::Information);
}

// Closes what was opened so far and reports the failed step.
bool failOpening(const char* text) {
  // Closing comes before the message box, so in fullscreen the display mode and cursor are
  // restored by the time the user has to answer it.
  closeWindow();
  showError(text, platform::MessageIcon::Exclamation);
  return false;
}

}  // namespace

bool openWindow(const char* title, int width, int height, int bits, bool fullscreen) {
  gFullscreen = fullscreen;
  if (!gPixelFormatFilled) {
    gPixelFormat.colorBits = bits;
    gPixelFormatFilled = true;
  }

  if (!platform::registerWindowClass()) {
    showError("Failed To Register The Window Class.", platform::MessageIcon::Exclamation);
    return false;
  }

  if (gFullscreen && !platform::changeDisplayMode(width, height, bits)) {
    const platform::MessageAnswer answer = platform::showMessageBox(
        "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
        "Instead?",
        "Lumo GL", platform::MessageButtons::YesNo, platform::MessageIcon::Exclamation);
    if (answer != platform::MessageAnswer::Yes) {
      showError("Program Will Now Close.", platform::MessageIcon::Stop);
      return false;
    }
    // From here on the global, not the parameter, holds the mode: it shapes the window description
    // and keeps closeWindow from restoring a display mode that was never changed.
    gFullscreen = false;
  }
  if (gFullscreen) platform::showCursor(false);

  platform::WindowDesc desc;
  desc.title = title;
  desc.width = width;
  desc.height = height;
  desc.fullscreen = gFullscreen;
  desc.pixelFormat = gPixelFormat;
  if (!platform::createWindow(desc)) return failOpening("Window Creation Error.");
  // Each flag is set only after its step succeeds, so a failure further down makes closeWindow
  // release exactly what exists.
  gHaveWindow = true;
  if (!platform::acquireDeviceContext()) return failOpening("Can't Create A GL Device Context.");
  gHaveDeviceContext = true;
  if (!platform::choosePixelFormat(gPixelFormat))
    return failOpening("Can't Find A Suitable PixelFormat.");
  if (!platform::setPixelFormat()) return failOpening("Can't Set The PixelFormat.");
  if (!platform::createGlContext()) return failOpening("Can't Create A GL Rendering Context.");
  gHaveGlContext = true;
  if (!platform::makeContextCurrent())
    return failOpening("Can't Activate The GL Rendering Context.");

  platform::showWindow();

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);

  // A fresh window starts with no keys held, no close request and an empty
  // frame-rate window.
  std::memset(gKeyTable, 0, sizeof gKeyTable);
  std::memset(gKeyPressed, 0, sizeof gKeyPressed);
  gCloseRequested = false;
  gWindowOpen = true;
  gClock = FrameClock{};
  gClock.frequency = platform::counterFrequency();
  gClock.origin = platform::counter();
  return true;
}

void closeWindow() {
  if (gFullscreen) {
    platform::restoreDisplayMode();
    platform::showCursor(true);
  }
  // Teardown runs in reverse order of creation: context, device context, window, class. A failed
  // release is reported but its flag is still cleared, so a second call does not try it again.
  if (gHaveGlContext) {
    if (!platform::releaseContextCurrent()) showShutdownError("Release Of DC And RC Failed.");
    if (!platform::deleteGlContext()) showShutdownError("Release Rendering Context Failed.");
    gHaveGlContext = false;
  }
  if (gHaveDeviceContext) {
    if (!platform::releaseDeviceContext()) showShutdownError("Release Device Context Failed.");
    gHaveDeviceContext = false;
  }
  if (gHaveWindow) {
    if (!platform::destroyWindow()) showShutdownError("Could Not Release hWnd.");
    gHaveWindow = false;
  }
  if (!platform::unregisterWindowClass()) showShutdownError("Could Not Unregister Class.");
  gWindowOpen = false;
}

bool pumpMessages() {
  if (!gWindowOpen) return false;
  platform::Event event;
  while (platform::pollEvent(&event)) {
    switch (event.type) {
      case platform::EventType::KeyDown:
        // The mask keeps the index within the 256 entries; code 283, for example, lands on entry
        // 27.
        gKeyTable[event.key & (kKeyCount - 1)] = true;
        gKeyPressed[event.key & (kKeyCount - 1)] = true;
        break;
      case platform::EventType::KeyUp:
        gKeyTable[event.key & (kKeyCount - 1)] = false;
        break;
      case platform::EventType::Quit:
        // Returns at once, leaving later events queued. The request stays set until the next
        // successful openWindow.
        gCloseRequested = true;
        return false;
    }
  }
  return true;
}

int isKeyDown(int virtualKey) {
  if (!gWindowOpen) return -1;
  pumpMessages();
  const int key = virtualKey & (kKeyCount - 1);
  // A tap whose down and up events arrive in one drain leaves gKeyTable false but gKeyPressed
  // true, so this query gives 1 and the next 0. A key still held keeps giving 1 through gKeyTable.
  const bool down = gKeyTable[key] || gKeyPressed[key];
  gKeyPressed[key] = false;
  return down ? 1 : 0;
}

bool closeRequested() { return gCloseRequested; }

void getClientSize(int* width, int* height) { platform::getClientSize(width, height); }

bool endFrame(float* time, float* delta, int clearMode) {
  glFlush();
  platform::swapBuffers();

  GLbitfield mask = 0;
  if (clearMode & 1) mask |= GL_COLOR_BUFFER_BIT;
  if (clearMode & 2) mask |= GL_DEPTH_BUFFER_BIT;
  // Must precede the reset to black below, or the clear colour chosen by the frame would be lost.
  if (mask) glClear(mask);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

  FrameClock& c = gClock;
  c.time = static_cast<double>(platform::counter() - c.origin) / static_cast<double>(c.frequency);
  // On the first frame this makes delta 0 instead of measuring from the -1 marker.
  if (c.lastStamp < 0.0) c.lastStamp = c.time;
  c.delta = c.time - c.lastStamp;
  c.lastStamp = c.time;

  // The title shows the mean of the per-frame rates, not frames per total
  // time; a frame without measurable duration counts but adds no rate.
  if (c.delta > 0.0) c.rateSum += 1.0 / c.delta;
  if (++c.frameCount == kFramesPerTitle) {
    // The factor 0.01 is one over kFramesPerTitle, so the two must change together. A hundred
    // frames of 0.02 s add 50 each, and 5000 * 0.01 shows 50.
    std::snprintf(gTitle, sizeof gTitle, kTitleFormat, c.rateSum * 0.01);
    platform::setTitle(gTitle);
    c.frameCount = 0;
    c.rateSum = 0.0;
  }

  *time = static_cast<float>(c.time);
  *delta = static_cast<float>(c.delta);
  return true;
}

void resetClock() {
  gClock.time = 0.0;
  gClock.delta = 0.0;
  // origin is left alone: if the next frame ends 3 s after opening, it reports time 3 and delta 0.
  gClock.lastStamp = -1.0;
}

void* windowHandle() { return platform::nativeWindow(); }
