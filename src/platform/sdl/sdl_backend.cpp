#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/x11_window_watch.h"

namespace platform {

namespace {

int glAttributeOk(SDL_GLattr attribute, int value) { return SDL_GL_SetAttribute(attribute, value) == 0; }

// The visual requested from the pixel format: per-channel sizes left to the
// driver as on the original descriptor (8 bits each for a 24 or 32-bit
// colour request), no accumulation buffer.
bool applyGlAttributes(const PixelFormat& format) {
  const int channelBits = format.colorBits >= 24 ? 8 : 5;
  bool ok = true;
  ok &= glAttributeOk(SDL_GL_RED_SIZE, channelBits);
  ok &= glAttributeOk(SDL_GL_GREEN_SIZE, channelBits);
  ok &= glAttributeOk(SDL_GL_BLUE_SIZE, channelBits);
  ok &= glAttributeOk(SDL_GL_ALPHA_SIZE, format.alphaBits);
  ok &= glAttributeOk(SDL_GL_DEPTH_SIZE, format.depthBits);
  ok &= glAttributeOk(SDL_GL_STENCIL_SIZE, format.stencilBits);
  ok &= glAttributeOk(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
  ok &= glAttributeOk(SDL_GL_ACCUM_RED_SIZE, 0);
  ok &= glAttributeOk(SDL_GL_ACCUM_GREEN_SIZE, 0);
  ok &= glAttributeOk(SDL_GL_ACCUM_BLUE_SIZE, 0);
  ok &= glAttributeOk(SDL_GL_ACCUM_ALPHA_SIZE, 0);
#ifdef ORMEL_GL_LAYER
  // The layer draws on GLES 2, as it does on WebGL in the browser.
  ok &= glAttributeOk(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  ok &= glAttributeOk(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  ok &= glAttributeOk(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
  return ok;
}

// SDL picks its offscreen or dummy driver on its own when no window system
// answers; a window there is never seen. Chosen on purpose through the
// environment, it is the caller's to have.
// Without a display the offscreen GL driver's libraries, loaded by SDL and
// by the driver while the context is made, are unloaded again when SDL
// shuts its video down. What they keep for their lifetime then shows to a
// leak checker at exit as leaks of unknown code, which no suppression can
// name. Marking every library loaded so far as never to be unloaded keeps
// them, and their names, until the process ends. (With a display the
// window system's GL stays loaded anyway, but not the EGL that SDL loads
// for the GL layer's GLES context: unloaded, it leaves the leak checker a
// thread-local block of code that is gone, which crashes its scan.)
void keepLoadedLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* list) {
        if (info->dlpi_name && info->dlpi_name[0]) static_cast<std::vector<std::string>*>(list)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// SIGTERM or SIGINT (Ctrl-C) asks the show to end, as closing its window
// does. SDL's own handlers would do the same by posting a quit event, but
// only for the event loop to find: with the main thread stuck in a call
// that never returns, no signal but SIGKILL ended the process. Here the
// first request is a close request and resets the handler, so that a
// second one ends the process at once, whatever it is doing.
std::atomic<bool> gEndRequested{false};

void onEndRequest(int) { gEndRequested.store(true); }

void listenForEndRequests() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = onEndRequest;
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool hasScreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
      std::strcmp(driver, "evdev") != 0)
    return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && *asked;
}

}  // namespace

SdlBackend::SdlBackend(const BackendOptions& options) : hidden_(options.hidden) {}

SdlBackend::~SdlBackend() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

// SDL's video subsystem, once up, stays up for the life of the process: a
// window system connection and GL driver that come and go with every
// window would be loaded and unloaded for each test window, and what the
// driver keeps would be reported by leak checkers against unloaded code.
// A hidden window needs no screen: on a machine without a display the GL
// context comes from SDL's offscreen driver (a surfaceless context of the
// same GL implementation), so the tools that render the show work there
// too. SDL_VIDEODRIVER, when set, still wins.
bool SdlBackend::registerWindowClass() {
  if (hidden_ && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
  }
  static bool videoUp = false;
  // Without any window system there is no window to make: one plain line
  // says what is missing and what to do instead, and SDL's own probes,
  // which would only add complaints in their words (a runtime directory,
  // a driver), are not run.
  if (!videoUp && !hidden_ && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !std::getenv("SDL_VIDEODRIVER")) {
    std::fputs(kNoDisplayMessage, stderr);
    return videoReady_ = false;
  }
  if (!hidden_) listenForEndRequests();
  if (!videoUp) videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (videoUp) x11::installErrorHandler();
  videoReady_ = videoUp && (hidden_ || hasScreen());
  // A display that refuses the connection (an X server at its client limit
  // under load) makes SDL fall back, silently, on a driver without a screen.
  if (!videoReady_ && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")))
    std::fprintf(stderr, "SDL video: %s\n", videoUp ? "the display refused or did not answer; no screen" : SDL_GetError());
  return videoReady_;
}

bool SdlBackend::unregisterWindowClass() {
  if (!videoReady_) return false;
  videoReady_ = false;
  return true;
}

bool SdlBackend::changeDisplayMode(int width, int height, int bitsPerPixel) {
  modeGranted_ = false;
  if (!videoReady_ || hidden_) return false;
  const int bytesPerPixel = (bitsPerPixel + 7) / 8;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    if (mode.w == width && mode.h == height &&
        static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) == bytesPerPixel) {
      modeGranted_ = true;
      modeWidth_ = mode.w;
      modeHeight_ = mode.h;
      modeFormat_ = mode.format;
      modeRefresh_ = mode.refresh_rate;
      return true;
    }
  }
  return false;
}

void SdlBackend::restoreDisplayMode() {
  if (window_) SDL_SetWindowFullscreen(window_, 0);
  modeGranted_ = false;
}

void SdlBackend::showCursor(bool shown) {
  if (videoReady_) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlBackend::createWindow(const WindowDesc& desc) {
  if (!videoReady_ || window_) return false;
  if (!applyGlAttributes(desc.pixelFormat)) return false;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  const bool fullscreen = desc.fullscreen && modeGranted_;
  if (fullscreen) flags = (flags & ~SDL_WINDOW_RESIZABLE) | SDL_WINDOW_FULLSCREEN;
  window_ = SDL_CreateWindow(desc.title, 0, 0, desc.width, desc.height, flags);
  if (!window_) return false;
  if (!hidden_) x11::watchWindow(window_);
  windowLossHeard_ = false;
  if (fullscreen) {
    SDL_DisplayMode mode{modeFormat_, modeWidth_, modeHeight_, modeRefresh_, nullptr};
    SDL_SetWindowDisplayMode(window_, &mode);
  }
  return true;
}

bool SdlBackend::destroyWindow() {
  if (!window_) return false;
  if (!hidden_) x11::watchWindow(nullptr);
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  return true;
}

bool SdlBackend::acquireDeviceContext() { return window_ != nullptr; }
bool SdlBackend::releaseDeviceContext() { return window_ != nullptr; }

bool SdlBackend::choosePixelFormat(const PixelFormat& format) {
  return window_ != nullptr && applyGlAttributes(format);
}

bool SdlBackend::setPixelFormat() { return window_ != nullptr; }

bool SdlBackend::createGlContext() {
  if (!window_ || context_) return false;
  context_ = SDL_GL_CreateContext(window_);
#ifdef ORMEL_GL_LAYER
  const bool driverUnloaded = true;
#else
  const bool driverUnloaded = hidden_ && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
#endif
  if (context_ && driverUnloaded) keepLoadedLibraries();
  return context_ != nullptr;
}

bool SdlBackend::deleteGlContext() {
  if (!context_) return false;
  SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  return true;
}

bool SdlBackend::makeContextCurrent() {
  return window_ && context_ && SDL_GL_MakeCurrent(window_, context_) == 0;
}

bool SdlBackend::releaseContextCurrent() {
  return videoReady_ && SDL_GL_MakeCurrent(window_, nullptr) == 0;
}

void SdlBackend::showWindow() {
  if (!window_ || hidden_) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void SdlBackend::setTitle(const char* title) {
  if (window_) SDL_SetWindowTitle(window_, title);
}

void SdlBackend::getClientSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, width, height);
}

void SdlBackend::swapBuffers() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void* SdlBackend::getProcAddress(const char* name) { return videoReady_ ? SDL_GL_GetProcAddress(name) : nullptr; }

void* SdlBackend::nativeWindow() { return window_; }

bool SdlBackend::pollEvent(Event* event) {
  if (!videoReady_) return false;
  // The show's window destroyed from outside (heard once), or an end
  // request: a close request.
  if (!hidden_) {
    const bool windowLost = window_ && !windowLossHeard_ && x11::watchedWindowLost();
    if (windowLost) windowLossHeard_ = true;
    if (windowLost || gEndRequested.exchange(false)) {
      event->type = EventType::Quit;
      event->key = 0;
      return true;
    }
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        event->type = EventType::Quit;
        event->key = 0;
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (int key = virtualKeyOf(e.key.keysym.sym)) {
          event->type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
          event->key = key;
          return true;
        }
        break;
      default:
        break;  // size, focus, text input and the rest need no handling
    }
  }
  return false;
}

std::uint64_t SdlBackend::counter() { return SDL_GetPerformanceCounter(); }
std::uint64_t SdlBackend::counterFrequency() { return SDL_GetPerformanceFrequency(); }

MessageAnswer SdlBackend::showMessageBox(const char* text, const char* caption,
                                         MessageButtons buttons, MessageIcon icon) {
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (icon == MessageIcon::Exclamation) flags = SDL_MESSAGEBOX_WARNING;
  if (icon == MessageIcon::Stop) flags = SDL_MESSAGEBOX_ERROR;
  enum { kOkId = 1, kYesId = 2, kNoId = 3 };
  const SDL_MessageBoxButtonData okButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kOkId,
       "OK"}};
  const SDL_MessageBoxButtonData yesNoButtons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYesId, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNoId, "No"}};
  const bool question = buttons == MessageButtons::YesNo;
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = nullptr;
  data.title = caption;
  data.message = text;
  data.numbuttons = question ? 2 : 1;
  data.buttons = question ? yesNoButtons : okButtons;
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return answerOnStandardError(text, caption, buttons);
  if (!question) return MessageAnswer::Ok;
  // Closing the box without choosing counts as the escape button, No.
  return pressed == kYesId ? MessageAnswer::Yes : MessageAnswer::No;
}

int SdlBackend::virtualKeyOf(int sdlKey) {
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return 'A' + (sdlKey - SDLK_a);
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return '0' + (sdlKey - SDLK_0);
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return kKeyF1 + (sdlKey - SDLK_F1);
  if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9) return kKeyNumpad0 + 1 + (sdlKey - SDLK_KP_1);
  switch (sdlKey) {
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_RETURN: return kKeyReturn;
    case SDLK_BACKSPACE: return kKeyBackspace;
    case SDLK_TAB: return kKeyTab;
    case SDLK_SPACE: return kKeySpace;
    case SDLK_PAUSE: return kKeyPause;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_END: return kKeyEnd;
    case SDLK_HOME: return kKeyHome;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_UP: return kKeyUp;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_INSERT: return kKeyInsert;
    case SDLK_DELETE: return kKeyDelete;
    case SDLK_KP_0: return kKeyNumpad0;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return kKeyShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return kKeyControl;
    case SDLK_LALT: case SDLK_RALT: return kKeyAlt;
    default: return 0;
  }
}

Backend& platformBackend() {
  static SdlBackend* instance = new SdlBackend;
  return *instance;
}

std::unique_ptr<Backend> makeNativeBackend(const BackendOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace platform
