#include "platform/web/web_backend.h"

#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/event_queue.h"

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr std::uint64_t kMicroseconds = 1000000;

// The reproducible run the page asked for (see web_backend.h).
EM_JS(int, ormel_script_fps, (), {
  var s = Module['ormelScript'];
  return s && s.fps ? s.fps : 0;
});
EM_JS(int, ormel_script_key_count, (), {
  var s = Module['ormelScript'];
  return s && s.keys ? s.keys.length : 0;
});
// Entry i: the key code and the seconds it is held from and to.
EM_JS(void, ormel_script_key, (int i, int* key, double* from, double* to), {
  var k = Module['ormelScript'].keys[i];
  HEAP32[key >> 2] = k.key;
  HEAPF64[from >> 3] = k.from;
  HEAPF64[to >> 3] = k.to;
});
EM_JS(int, ormel_script_grab_count, (), {
  var s = Module['ormelScript'];
  return s && s.grabs ? s.grabs.length : 0;
});
EM_JS(int, ormel_script_grab, (int i), { return Module['ormelScript'].grabs[i]; });
EM_JS(void, ormel_hand_grab, (int frame, const std::uint8_t* rgba, int width, int height), {
  var grabbed = Module['ormelGrabbed'] || (Module['ormelGrabbed'] = {});
  grabbed[frame] = {width : width, height : height, rgba : HEAPU8.slice(rgba, rgba + width * height * 4)};
});

// The page's clock in milliseconds: Module.ormelClock, which stands still
// while the page is hidden (see web/page.js), or the page's own.
EM_JS(double, ormel_page_clock_ms, (), {
  var clock = Module['ormelClock'];
  return clock ? clock() : performance.now();
});

// The drawing-buffer size the page wants for the canvas (the displayed size
// times the screen's pixel ratio, or what ?size= fixes); 0 when the page
// leaves it to the show.
EM_JS(int, ormel_wanted_canvas_size, (int* width, int* height), {
  var want = Module['ormelCanvasSize'];
  if (!want) return 0;
  var size = want();
  HEAP32[width >> 2] = size.width;
  HEAP32[height >> 2] = size.height;
  return 1;
});

EM_JS(int, ormel_script_width, (), {
  var s = Module['ormelScript'];
  return s && s.size ? s.size.width : 0;
});
EM_JS(int, ormel_script_height, (), {
  var s = Module['ormelScript'];
  return s && s.size ? s.size.height : 0;
});

EM_JS(void, ormel_notice, (const char* text, const char* caption), {
  var notice = Module['ormelNotice'];
  if (notice) notice(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(void, ormel_set_title, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, ormel_show_cursor, (int shown), {
  var canvas = document.getElementById('canvas');
  if (canvas) canvas.style.cursor = shown ? "auto" : "none";
});

// KeyboardEvent.code (the key's place, whatever the layout) to the
// virtual-key codes the show uses; 0 for keys it has no code for.
int virtualKeyOf(const char* code) {
  const std::size_t n = std::strlen(code);
  if (n == 4 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z') return code[3];
  if (n == 6 && std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9') return code[5];
  if (n == 7 && std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9')
    return kKeyNumpad0 + (code[6] - '0');
  if (code[0] == 'F' && n >= 2 && n <= 3) {
    const int f = std::atoi(code + 1);
    if (f >= 1 && f <= 12) return kKeyF1 + f - 1;
  }
  static const struct {
    const char* code;
    int key;
  } kNamed[] = {{"Escape", kKeyEscape},     {"Space", kKeySpace},       {"Enter", kKeyReturn},
                {"Backspace", kKeyBackspace}, {"Tab", kKeyTab},         {"ShiftLeft", kKeyShift},
                {"ShiftRight", kKeyShift},  {"ControlLeft", kKeyControl}, {"ControlRight", kKeyControl},
                {"AltLeft", kKeyAlt},       {"AltRight", kKeyAlt},      {"Pause", kKeyPause},
                {"PageUp", kKeyPageUp},     {"PageDown", kKeyPageDown}, {"End", kKeyEnd},
                {"Home", kKeyHome},         {"ArrowLeft", kKeyLeft},    {"ArrowUp", kKeyUp},
                {"ArrowRight", kKeyRight},  {"ArrowDown", kKeyDown},    {"Insert", kKeyInsert},
                {"Delete", kKeyDelete}};
  for (const auto& named : kNamed)
    if (std::strcmp(code, named.code) == 0) return named.key;
  return 0;
}

class WebBackend : public Backend {
 public:
  explicit WebBackend(const BackendOptions& options) : hidden_(options.hidden) {}

  // The page is the window class; it is there as soon as the module runs.
  bool registerWindowClass() override { return true; }
  bool unregisterWindowClass() override { return true; }
  // A page has no display modes; the fullscreen button is the page's.
  bool changeDisplayMode(int, int, int) override { return true; }
  void restoreDisplayMode() override {}
  void showCursor(bool shown) override { ormel_show_cursor(shown ? 1 : 0); }

  // The canvas keeps the size the show asks for as its drawing buffer; the
  // page scales it on screen.
  bool createWindow(const WindowDesc& desc) override {
    if (emscripten_set_canvas_element_size(kCanvas, desc.width, desc.height) != EMSCRIPTEN_RESULT_SUCCESS)
      return false;
    ormel_set_title(desc.title);
    if (!hidden_) {
      emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::onKey);
      emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::onKey);
    }
    windowOpen_ = true;
    return true;
  }
  bool destroyWindow() override {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    windowOpen_ = false;
    return true;
  }
  bool acquireDeviceContext() override { return windowOpen_; }
  bool releaseDeviceContext() override { return true; }
  bool choosePixelFormat(const PixelFormat& format) override {
    format_ = format;
    return true;
  }
  bool setPixelFormat() override { return true; }
  bool createGlContext() override {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = format_.alphaBits > 0;
    attributes.depth = format_.depthBits > 0;
    attributes.stencil = format_.stencilBits > 0;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = false;
    context_ = emscripten_webgl_create_context(kCanvas, &attributes);
    return context_ > 0;
  }
  bool deleteGlContext() override {
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
    context_ = 0;
    return true;
  }
  bool makeContextCurrent() override {
    return context_ > 0 && emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS;
  }
  bool releaseContextCurrent() override {
    return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
  }
  void showWindow() override {}

  void setTitle(const char* title) override { ormel_set_title(title); }
  // The page may ask for another drawing-buffer size; the show reads the
  // client size at the start of each frame, so the frame is drawn at the
  // new size (the effects follow the client size).
  void getClientSize(int* width, int* height) override {
    *width = *height = 0;
    if (!windowOpen_) return;
    int wantedWidth = 0, wantedHeight = 0;
    emscripten_get_canvas_element_size(kCanvas, width, height);
    if (hidden_ || !ormel_wanted_canvas_size(&wantedWidth, &wantedHeight)) return;
    if (wantedWidth == *width && wantedHeight == *height) return;
    if (emscripten_set_canvas_element_size(kCanvas, wantedWidth, wantedHeight) == EMSCRIPTEN_RESULT_SUCCESS) {
      *width = wantedWidth;
      *height = wantedHeight;
    }
  }
  // The browser shows the frame once the page's callback returns.
  void swapBuffers() override {}
  void* getProcAddress(const char* name) override {
    return reinterpret_cast<void*>(emscripten_webgl_get_proc_address(name));
  }
  void* nativeWindow() override { return windowOpen_ ? const_cast<char*>(kCanvas) : nullptr; }

  bool pollEvent(Event* event) override { return queue_.pop(event); }
  // The page's stop control: a close request, as the desktop window's.
  void requestClose() { queue_.push({EventType::Quit, 0}); }

  std::uint64_t counter() override { return static_cast<std::uint64_t>(ormel_page_clock_ms() * 1000.0); }
  std::uint64_t counterFrequency() override { return kMicroseconds; }

  MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                               MessageIcon) override {
    ormel_notice(text, caption);
    return defaultAnswer(buttons);
  }

 private:
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* self = static_cast<WebBackend*>(user);
    const int key = virtualKeyOf(e->code);
    if (key == 0) return EM_FALSE;
    self->queue_.push({type == EMSCRIPTEN_EVENT_KEYDOWN ? EventType::KeyDown : EventType::KeyUp, key});
    // The browser keeps its own shortcuts (reload, fullscreen, tabs).
    const bool browserKey = e->ctrlKey || e->metaKey || e->altKey || (key >= kKeyF1 && key < kKeyF1 + 12) ||
                            key == kKeyTab;
    return browserKey ? EM_FALSE : EM_TRUE;
  }

  const bool hidden_;
  bool windowOpen_ = false;
  PixelFormat format_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  EventQueue queue_;
};

// The reproducible run of Module.ormelScript, on a virtual backend over a
// hidden page backend.
class ScriptedRun {
 public:
  explicit ScriptedRun(int framesPerSecond) : page_(BackendOptions{.hidden = true}), backend_(page_) {
    backend_.setFrameRate(framesPerSecond);
    if (ormel_script_width() > 0) backend_.setWindowSize(ormel_script_width(), ormel_script_height());
    const int keys = ormel_script_key_count();
    for (int i = 0; i < keys; ++i) {
      int key = 0;
      double from = 0.0, to = 0.0;
      ormel_script_key(i, &key, &from, &to);
      backend_.pressKey(from, key);
      backend_.releaseKey(to, key);
    }
    const int grabs = ormel_script_grab_count();
    for (int i = 0; i < grabs; ++i) grabs_.push_back(ormel_script_grab(i));
    std::sort(grabs_.begin(), grabs_.end());
    backend_.setBeforeSwap([this] { grabIfChosen(); });
  }

  VirtualBackend& backend() { return backend_; }

 private:
  // The layer has drawn everything it held before the swap began. A grab
  // time whose frame has gone by (two times in one frame) does not hold up
  // the later ones.
  void grabIfChosen() {
    const int frame = backend_.swapCount();
    while (nextGrab_ < grabs_.size() && grabs_[nextGrab_] < frame) ++nextGrab_;
    if (nextGrab_ >= grabs_.size() || grabs_[nextGrab_] != frame) return;
    ++nextGrab_;
    handFrameToPage(frame);
  }

  WebBackend page_;
  VirtualBackend backend_;
  std::vector<int> grabs_;
  std::size_t nextGrab_ = 0;
};

// Made on first use, like the build's own backend it is then, and never
// destroyed.
ScriptedRun* scriptedRun() {
  static ScriptedRun* run = [] {
    const int framesPerSecond = ormel_script_fps();
    return framesPerSecond > 0 ? new ScriptedRun(framesPerSecond) : nullptr;
  }();
  return run;
}

WebBackend& pageBackend() {
  static WebBackend* page = new WebBackend(BackendOptions{});
  return *page;
}

}  // namespace

// The frame in the back buffer, bottom row first as GL reads it, to the
// page's Module.ormelGrabbed under the frame's number.
void handFrameToPage(int frame) {
  static std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  emscripten_get_canvas_element_size(kCanvas, &width, &height);
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  ormel_hand_grab(frame, pixels.data(), width, height);
}

double pageClockSeconds() { return ormel_page_clock_ms() / 1000.0; }

Backend& platformBackend() {
  if (ScriptedRun* run = scriptedRun()) return run->backend();
  return pageBackend();
}

std::unique_ptr<Backend> makeNativeBackend(const BackendOptions& options) {
  return std::make_unique<WebBackend>(options);
}

VirtualBackend* webScriptedBackend() {
  ScriptedRun* run = scriptedRun();
  return run ? &run->backend() : nullptr;
}

}  // namespace platform

// The page's stop control ends the show as a close request would: at the
// scripted clock's present time in a scripted run.
extern "C" EMSCRIPTEN_KEEPALIVE void ormel_request_close() {
  if (platform::VirtualBackend* run = platform::webScriptedBackend())
    run->requestClose(run->clockSeconds());
  else
    platform::pageBackend().requestClose();
}
