// virtual_backend.h: a reproducible stand-in for the build's own backend.
//
// Tests and the capture tools run the real show against this backend: the
// GL context is real (it wraps a hidden backend of the build's kind: SDL on
// Linux, Win32 on Windows, the page in a browser), but nothing reaches the
// screen and nothing depends on the wall clock or on the viewer.
//
//     platform::VirtualBackend vb;                 // or VirtualBackend vb(inner)
//     vb.setFrameRate(30);                         // each swap = 1/30 s
//     vb.pressKey(0.5, '7');                       // held from 0.5 s ...
//     vb.releaseKey(2.0, '7');                     // ... to 2.0 s
//     vb.failStep(platform::WindowStep::CreateGlContext);
//     vb.answerNextBox(platform::MessageAnswer::No);
//     platform::setBackend(&vb);
//
// - Clock: the counter starts at an arbitrary non-zero value and moves only
//   when the frame loop swaps (by one frame step) or a test advances it.
// - Keys and close requests are scripted at clock times (seconds since the
//   backend was made) and delivered by the first pollEvent at or after
//   their time; the wrapped backend's own events are discarded.
// - Message boxes are recorded and answered from a queue (then by their
//   default button: OK, or Yes for a question).
// - Every opening and closing step can be made to fail (closing steps still
//   release what the wrapped backend holds); display-mode changes never
//   touch the real display.
// - A hook runs before each swap, while the finished frame is still in the
//   back buffer.
// Everything else is the wrapped backend's: window, context, drawing.
#pragma once

#include "platform/api/backend.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class WindowStep {
  RegisterClass,
  ChangeDisplayMode,
  CreateWindow,
  AcquireDeviceContext,
  ChoosePixelFormat,
  SetPixelFormat,
  CreateGlContext,
  MakeContextCurrent,
  ReleaseContextCurrent,
  DeleteGlContext,
  ReleaseDeviceContext,
  DestroyWindow,
  UnregisterClass,
  Count
};

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  MessageButtons buttons;
  MessageIcon icon;
  MessageAnswer answer;
};

class VirtualBackend : public Backend {
 public:
  // Over a hidden backend of the build's kind (makeNativeBackend), its own.
  VirtualBackend();
  // Over another backend, which the caller keeps alive longer than this one.
  explicit VirtualBackend(Backend& inner);
  VirtualBackend(const VirtualBackend&) = delete;
  VirtualBackend& operator=(const VirtualBackend&) = delete;

  // --- script -------------------------------------------------------------
  void failStep(WindowStep step);
  void setFrameRate(int framesPerSecond);
  // Counts per second and counts per swap, for clock tests.
  void setClock(std::uint64_t frequency, std::uint64_t countsPerFrame);
  void advanceCounter(std::uint64_t counts);
  void pressKey(double time, int key);
  void releaseKey(double time, int key);
  void requestClose(double time);
  void answerNextBox(MessageAnswer answer);
  // Reported instead of the hidden window's size (0 x 0 = minimised).
  void setClientSize(int width, int height);
  // The size every window is created with, whatever the caller asks for
  // (frame captures at another resolution).
  void setWindowSize(int width, int height);
  // Entry points of the driver that getProcAddress reports as missing (over
  // the GL layer, the layer's own are there nonetheless).
  void hideProc(const char* name);
  void setBeforeSwap(std::function<void()> hook);

  // --- record -------------------------------------------------------------
  const std::vector<MessageBoxRecord>& messageBoxes() const { return boxes_; }
  // Every step that was attempted, in order, whether or not it succeeded.
  const std::vector<WindowStep>& steps() const { return steps_; }
  const std::string& title() const { return title_; }
  int titleChanges() const { return titleChanges_; }
  int swapCount() const { return swapCount_; }
  bool cursorShown() const { return cursorShown_; }
  bool displayModeChanged() const { return modeChanged_; }
  const PixelFormat& requestedPixelFormat() const { return pixelFormat_; }
  double clockSeconds() const;

  // --- backend ------------------------------------------------------------
  bool registerWindowClass() override;
  bool unregisterWindowClass() override;
  bool changeDisplayMode(int width, int height, int bitsPerPixel) override;
  void restoreDisplayMode() override;
  void showCursor(bool shown) override;
  bool createWindow(const WindowDesc& desc) override;
  bool destroyWindow() override;
  bool acquireDeviceContext() override;
  bool releaseDeviceContext() override;
  bool choosePixelFormat(const PixelFormat& format) override;
  bool setPixelFormat() override;
  bool createGlContext() override;
  bool deleteGlContext() override;
  bool makeContextCurrent() override;
  bool releaseContextCurrent() override;
  void showWindow() override;
  void setTitle(const char* title) override;
  void getClientSize(int* width, int* height) override;
  void swapBuffers() override;
  void* getProcAddress(const char* name) override;
  void* nativeWindow() override;
  bool pollEvent(Event* event) override;
  std::uint64_t counter() override { return counter_; }
  std::uint64_t counterFrequency() override { return frequency_; }
  MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                               MessageIcon icon) override;

 private:
  struct ScriptedEvent {
    double time;
    Event event;
  };

  // Records the step; false when it was made to fail.
  bool attempt(WindowStep step);
  // A step of opening, which a scripted failure stops before it is taken,
  // or of closing, which is taken whatever the script says.
  bool open(WindowStep step, bool (Backend::*call)());
  bool close(WindowStep step, bool (Backend::*call)());
  void schedule(double time, EventType type, int key);

  static constexpr std::uint64_t kCounterStart = 1000000;

  std::unique_ptr<Backend> owned_;
  Backend& inner_;
  bool failing_[static_cast<int>(WindowStep::Count)] = {};
  std::vector<WindowStep> steps_;
  std::vector<ScriptedEvent> script_;  // sorted by time, stable
  std::size_t nextEvent_ = 0;
  std::vector<MessageAnswer> answers_;
  std::size_t nextAnswer_ = 0;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<std::string> hiddenProcs_;
  std::function<void()> beforeSwap_;
  std::string title_;
  int titleChanges_ = 0;
  int swapCount_ = 0;
  bool cursorShown_ = true;
  bool modeChanged_ = false;
  int windowWidth_ = -1;
  int windowHeight_ = -1;
  int clientWidth_ = -1;
  int clientHeight_ = -1;
  PixelFormat pixelFormat_;
  std::uint64_t frequency_ = 60000;
  std::uint64_t countsPerFrame_ = 1000;
  std::uint64_t counter_ = kCounterStart;
};

}  // namespace platform
