/*
 * Puts a script between the caller and a real backend, inner_. Opening steps ask the script first
 * and reach inner_ only if it lets them; closing steps call inner_ first and then apply the script
 * to the result. Time is counter_, moved by swapBuffers and advanceCounter, and pollEvent hands
 * out scripted events once that clock has reached them. Display mode and cursor changes are merely
 * noted, and message boxes take their answers from a queue.
 */
#include "platform/virtual/virtual_backend.h"

#include <algorithm>

namespace platform {

// inner_ refers to what owned_ holds, so owned_ must stay declared before it in the class.
VirtualBackend::VirtualBackend()
    : owned_(makeNativeBackend(BackendOptions{.hidden = true})), inner_(*owned_) {}

VirtualBackend::VirtualBackend(Backend& inner) : inner_(inner) {}

void VirtualBackend::failStep(WindowStep step) { failing_[static_cast<int>(step)] = true; }

// 1000 counts per swap keep the step a whole number at any rate: 30 frames per second gives a
// frequency of 30000, and 1000 / 30000 is 1/30 s.
void VirtualBackend::setFrameRate(int framesPerSecond) {
  setClock(static_cast<std::uint64_t>(framesPerSecond) * 1000u, 1000u);
}

// The counter is kept, and clockSeconds divides all counts so far by the new frequency. After
// 60000 counts at 60000 the clock reads 1 s; changing the frequency to 30000 makes it read 2 s.
void VirtualBackend::setClock(std::uint64_t frequency, std::uint64_t countsPerFrame) {
  frequency_ = frequency;
  countsPerFrame_ = countsPerFrame;
}

void VirtualBackend::advanceCounter(std::uint64_t counts) { counter_ += counts; }

double VirtualBackend::clockSeconds() const {
  return static_cast<double>(counter_ - kCounterStart) / static_cast<double>(frequency_);
}

void VirtualBackend::schedule(double time, EventType type, int key) {
  Event event;
  event.type = type;
  event.key = key;
  // The search skips events already delivered, so one scheduled for a past time still lands among
  // those to come. upper_bound puts it after events of the same time, which keeps the order of the
  // calls.
  auto at = std::upper_bound(script_.begin() + static_cast<std::ptrdiff_t>(nextEvent_),
                             script_.end(), time,
                             [](double t, const ScriptedEvent& e) { return t < e.time; });
  script_.insert(at, ScriptedEvent{time, event});
}

void VirtualBackend::pressKey(double time, int key) { schedule(time, EventType::KeyDown, key); }
void VirtualBackend::releaseKey(double time, int key) { schedule(time, EventType::KeyUp, key); }
void VirtualBackend::requestClose(double time) { schedule(time, EventType::Quit, 0); }
void VirtualBackend::answerNextBox(MessageAnswer answer) { answers_.push_back(answer); }

void VirtualBackend::setClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void VirtualBackend::setWindowSize(int width, int height) {
  windowWidth_ = width;
  windowHeight_ = height;
}

void VirtualBackend::hideProc(const char* name) { hiddenProcs_.emplace_back(name); }
void VirtualBackend::setBeforeSwap(std::function<void()> hook) { beforeSwap_ = std::move(hook); }

// The failure flag is not cleared here, so a step made to fail does so at every attempt.
bool VirtualBackend::attempt(WindowStep step) {
  steps_.push_back(step);
  return !failing_[static_cast<int>(step)];
}

bool VirtualBackend::open(WindowStep step, bool (Backend::*call)()) { return attempt(step) && (inner_.*call)(); }

// Closing steps release the real resources even when scripted to fail, so
// a test run leaks nothing; only the reported result is affected.
bool VirtualBackend::close(WindowStep step, bool (Backend::*call)()) {
  const bool real = (inner_.*call)();
  // attempt comes first so that the step is recorded even when the real call failed.
  return attempt(step) && real;
}

bool VirtualBackend::registerWindowClass() { return open(WindowStep::RegisterClass, &Backend::registerWindowClass); }
bool VirtualBackend::unregisterWindowClass() {
  return close(WindowStep::UnregisterClass, &Backend::unregisterWindowClass);
}

// Any size and depth is granted unless the step is scripted to fail; a refusal also clears a mode
// granted before.
bool VirtualBackend::changeDisplayMode(int, int, int) {
  modeChanged_ = attempt(WindowStep::ChangeDisplayMode);
  return modeChanged_;
}

void VirtualBackend::restoreDisplayMode() { modeChanged_ = false; }
void VirtualBackend::showCursor(bool shown) { cursorShown_ = shown; }

bool VirtualBackend::createWindow(const WindowDesc& desc) {
  // Recorded ahead of the attempt, so title() shows it even if creation fails; titleChanges_
  // counts setTitle alone.
  title_ = desc.title;
  WindowDesc sized = desc;
  // The initial -1 means no override, and the caller's size stands.
  if (windowWidth_ > 0) {
    sized.width = windowWidth_;
    sized.height = windowHeight_;
  }
  return attempt(WindowStep::CreateWindow) && inner_.createWindow(sized);
}

bool VirtualBackend::destroyWindow() { return close(WindowStep::DestroyWindow, &Backend::destroyWindow); }
bool VirtualBackend::acquireDeviceContext() {
  return open(WindowStep::AcquireDeviceContext, &Backend::acquireDeviceContext);
}
bool VirtualBackend::releaseDeviceContext() {
  return close(WindowStep::ReleaseDeviceContext, &Backend::releaseDeviceContext);
}

bool VirtualBackend::choosePixelFormat(const PixelFormat& format) {
  pixelFormat_ = format;
  return attempt(WindowStep::ChoosePixelFormat) && inner_.choosePixelFormat(format);
}

bool VirtualBackend::setPixelFormat() { return open(WindowStep::SetPixelFormat, &Backend::setPixelFormat); }
bool VirtualBackend::createGlContext() { return open(WindowStep::CreateGlContext, &Backend::createGlContext); }
bool VirtualBackend::deleteGlContext() { return close(WindowStep::DeleteGlContext, &Backend::deleteGlContext); }
bool VirtualBackend::makeContextCurrent() {
  return open(WindowStep::MakeContextCurrent, &Backend::makeContextCurrent);
}
bool VirtualBackend::releaseContextCurrent() {
  return close(WindowStep::ReleaseContextCurrent, &Backend::releaseContextCurrent);
}

void VirtualBackend::showWindow() { inner_.showWindow(); }

void VirtualBackend::setTitle(const char* title) {
  title_ = title;
  ++titleChanges_;
  inner_.setTitle(title);
}

void VirtualBackend::getClientSize(int* width, int* height) {
  inner_.getClientSize(width, height);
  // 0 is a valid override, hence >= 0 here. Without a native window, the wrapped backend's answer
  // stands.
  if (clientWidth_ >= 0 && nativeWindow()) {
    *width = clientWidth_;
    *height = clientHeight_;
  }
}

// The clock moves last, so the hook still sees the time of the frame just drawn: 0 s during the
// first swap if nothing else advanced the counter, 1/60 s after it at the default rate.
void VirtualBackend::swapBuffers() {
  if (beforeSwap_) beforeSwap_();
  inner_.swapBuffers();
  ++swapCount_;
  counter_ += countsPerFrame_;
}

void* VirtualBackend::getProcAddress(const char* name) {
  for (const std::string& hidden : hiddenProcs_)
    if (hidden == name) return nullptr;
  return inner_.getProcAddress(name);
}

void* VirtualBackend::nativeWindow() { return inner_.nativeWindow(); }

bool VirtualBackend::pollEvent(Event* event) {
  // The hidden window's own events (focus, exposure) are dropped.
  Event ignored;
  // Emptied on every call, even when no scripted event is due.
  while (inner_.pollEvent(&ignored)) {
  }
  // One event per call, so a caller loops until false to get all that are due. At the default
  // rate, an event at 0.5 s comes out after 30 swaps: 30 * 1000 / 60000.
  if (nextEvent_ < script_.size() && script_[nextEvent_].time <= clockSeconds()) {
    *event = script_[nextEvent_++].event;
    return true;
  }
  return false;
}

MessageAnswer VirtualBackend::showMessageBox(const char* text, const char* caption,
                                             MessageButtons buttons, MessageIcon icon) {
  MessageAnswer answer = defaultAnswer(buttons);
  // A queued answer is returned as it is, without a check against the buttons shown.
  if (nextAnswer_ < answers_.size()) answer = answers_[nextAnswer_++];
  boxes_.push_back(MessageBoxRecord{text, caption, buttons, icon, answer});
  return answer;
}

}  // namespace platform
