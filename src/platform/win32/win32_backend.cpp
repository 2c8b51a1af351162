#include <windows.h>

#include "platform/win32/win32_backend.h"

#include <string>

#include "platform/api/debug_output.h"
#include "platform/api/gl_api.h"
#include "platform/core/windows_1252.h"

namespace platform {

namespace {

constexpr const char* kWindowClass = "OpenGL";

// Under wine each window is an X11 window too, whose id wine keeps in this
// property of the Win32 window. When another X client destroys the X11
// window, wine drops the property and tells the Win32 window nothing: it
// stays, with a GL context whose drawable is gone. On Windows the property
// does not exist.
constexpr const char* kWineX11WindowProperty = "__wine_x11_whole_window";

// The pixel format request, kept from choosePixelFormat for SetPixelFormat.
PIXELFORMATDESCRIPTOR gDescriptor;

HWND asWindow(void* window) { return static_cast<HWND>(window); }
HDC asDeviceContext(void* dc) { return static_cast<HDC>(dc); }
HGLRC asGlContext(void* rc) { return static_cast<HGLRC>(rc); }

// wglGetProcAddress knows only the entry points beyond OpenGL 1.1, and
// some drivers answer small integers instead of null for unknown names;
// 1.1 functions come from opengl32.dll itself.
void* procAddress(const char* name) {
  PROC proc = wglGetProcAddress(name);
  const auto value = reinterpret_cast<std::intptr_t>(proc);
  if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
    HMODULE gl = GetModuleHandleA("opengl32.dll");
    proc = gl ? GetProcAddress(gl, name) : nullptr;
  }
  return reinterpret_cast<void*>(proc);
}

// ChoosePixelFormat may hand out a format with alpha bits although none
// were asked for (wine on X offers no other). Alpha in the frame buffer is
// not harmless here: a frame copied to a texture then carries the cleared
// alpha, and the decal layers that draw it would show through. So a
// format alike in all else but without alpha is taken instead, when the
// driver has one; otherwise makeContextCurrent hides the alpha channel.
int withoutAlpha(HDC dc, int chosen) {
  PIXELFORMATDESCRIPTOR have{};
  if (!DescribePixelFormat(dc, chosen, sizeof have, &have) || have.cAlphaBits == 0) return chosen;
  const int count = DescribePixelFormat(dc, 1, sizeof have, nullptr);
  const DWORD flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_FORMAT;
  for (int index = 1; index <= count; ++index) {
    PIXELFORMATDESCRIPTOR other{};
    if (!DescribePixelFormat(dc, index, sizeof other, &other)) continue;
    if (other.cAlphaBits == 0 && other.iPixelType == have.iPixelType &&
        (other.dwFlags & flags) == (have.dwFlags & flags) && other.cColorBits == have.cColorBits &&
        other.cDepthBits == have.cDepthBits && other.cStencilBits == have.cStencilBits &&
        other.cAccumBits == have.cAccumBits)
      return index;
  }
  return chosen;
}

// What the show's process does for its viewer when it starts its window.
// A console made for this process alone (as when the show is started from
// Explorer) would stand empty in front of the show and its boxes for the
// whole run, so it is hidden; a console shared with other processes (a
// command prompt's) is the viewer's, and the show's lines ('R') go to it
// as ever. The synth's load lines go to the system's debug strings, where
// a debugger or a debug monitor shows them while the show plays.
void prepareProcessForTheViewer() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) {
    if (HWND console = GetConsoleWindow()) ShowWindow(console, SW_HIDE);
  }
  setDebugSink(systemDebugString);
}

}  // namespace

Win32Backend::Win32Backend(const BackendOptions& options) : hidden_(options.hidden) {}

Win32Backend::~Win32Backend() {
  if (glContext_) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(asGlContext(glContext_));
  }
  if (deviceContext_) ReleaseDC(asWindow(window_), asDeviceContext(deviceContext_));
  if (window_) DestroyWindow(asWindow(window_));
  if (classRegistered_) UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr));
}

std::intptr_t __stdcall Win32Backend::windowProcedure(HWND__* window, unsigned message,
                                                      std::uintptr_t wParam, std::intptr_t lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    // With Alt held, and for F10 and Alt itself, keys come as system keys:
    // the show hears them as any other. Alt+F4 still closes the window (the
    // window system turns it into a close request); every other system key
    // stays away from the window menu, which would take the keys after it.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      if (self && wParam > 0 && wParam < 256)
        self->queue_.push(Event{down ? EventType::KeyDown : EventType::KeyUp, static_cast<int>(wParam)});
      if (message == WM_SYSKEYDOWN && wParam == VK_F4) break;
      return 0;
    }
    // The character of Alt+key would look for a menu entry of that letter
    // (and beep, or open the window menu for Alt+Space).
    case WM_SYSCHAR:
      return 0;
    case WM_SYSCOMMAND:
      // Neither the screen saver nor monitor power-off while the show runs.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
      break;
    case WM_SIZE:
    case WM_ACTIVATE:
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool Win32Backend::registerWindowClass() {
  if (!hidden_) prepareProcessForTheViewer();
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = &Win32Backend::windowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kWindowClass;
  classRegistered_ = RegisterClassA(&windowClass) != 0;
  return classRegistered_;
}

bool Win32Backend::unregisterWindowClass() {
  if (!classRegistered_) return false;
  classRegistered_ = false;
  return UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr)) != 0;
}

bool Win32Backend::changeDisplayMode(int width, int height, int bitsPerPixel) {
  modeChanged_ = false;
  if (hidden_) return false;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  modeChanged_ = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
  return modeChanged_;
}

void Win32Backend::restoreDisplayMode() {
  if (modeChanged_) ChangeDisplaySettingsA(nullptr, 0);
  modeChanged_ = false;
}

void Win32Backend::showCursor(bool shown) { ShowCursor(shown ? TRUE : FALSE); }

bool Win32Backend::createWindow(const WindowDesc& desc) {
  if (window_) return false;
  // A hidden window has no frame either: with one, a 640x480 client area
  // would not fit on a 640x480 screen, and the window system shrinks it.
  const bool fullscreen = (desc.fullscreen && modeChanged_) || hidden_;
  DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD extendedStyle = WS_EX_APPWINDOW;
  if (fullscreen) {
    style |= WS_POPUP;
  } else {
    style |= WS_OVERLAPPEDWINDOW;
    extendedStyle |= WS_EX_WINDOWEDGE;
  }
  RECT frame{0, 0, desc.width, desc.height};
  AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
  window_ = CreateWindowExA(extendedStyle, kWindowClass, desc.title, style, 0, 0,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleA(nullptr), this);
  return window_ != nullptr;
}

bool Win32Backend::destroyWindow() {
  if (!window_) return false;
  const bool destroyed = DestroyWindow(asWindow(window_)) != 0;
  window_ = nullptr;
  hasX11Window_ = false;
  x11WindowLost_ = false;
  x11WindowLossHeard_ = false;
  queue_.clear();
  return destroyed;
}

bool Win32Backend::acquireDeviceContext() {
  if (!window_ || deviceContext_) return false;
  deviceContext_ = GetDC(asWindow(window_));
  return deviceContext_ != nullptr;
}

bool Win32Backend::releaseDeviceContext() {
  if (!deviceContext_) return false;
  const bool released = ReleaseDC(asWindow(window_), asDeviceContext(deviceContext_)) != 0;
  deviceContext_ = nullptr;
  return released;
}

// The descriptor of the request: draw to a window, OpenGL, double-buffered
// RGBA of the requested colour bits, every per-channel size, shift and
// accumulation size 0 (the driver's choice), the depth and stencil sizes
// asked for, no auxiliary buffers, main plane.
bool Win32Backend::choosePixelFormat(const PixelFormat& format) {
  if (!deviceContext_) return false;
  gDescriptor = PIXELFORMATDESCRIPTOR{};
  gDescriptor.nSize = sizeof gDescriptor;
  gDescriptor.nVersion = 1;
  gDescriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
  gDescriptor.iPixelType = PFD_TYPE_RGBA;
  gDescriptor.cColorBits = static_cast<BYTE>(format.colorBits);
  gDescriptor.cAlphaBits = static_cast<BYTE>(format.alphaBits);
  gDescriptor.cDepthBits = static_cast<BYTE>(format.depthBits);
  gDescriptor.cStencilBits = static_cast<BYTE>(format.stencilBits);
  gDescriptor.iLayerType = PFD_MAIN_PLANE;
  HDC dc = asDeviceContext(deviceContext_);
  pixelFormat_ = ChoosePixelFormat(dc, &gDescriptor);
  if (pixelFormat_ != 0 && format.alphaBits == 0) pixelFormat_ = withoutAlpha(dc, pixelFormat_);
  return pixelFormat_ != 0;
}

bool Win32Backend::setPixelFormat() {
  return deviceContext_ && pixelFormat_ != 0 &&
         SetPixelFormat(asDeviceContext(deviceContext_), pixelFormat_, &gDescriptor) != 0;
}

bool Win32Backend::createGlContext() {
  if (!deviceContext_ || glContext_) return false;
  glContext_ = wglCreateContext(asDeviceContext(deviceContext_));
  return glContext_ != nullptr;
}

bool Win32Backend::deleteGlContext() {
  if (!glContext_) return false;
  const bool deleted = wglDeleteContext(asGlContext(glContext_)) != 0;
  glContext_ = nullptr;
  return deleted;
}

// A frame buffer with alpha bits that nobody asked for is made to read as
// one without: alpha is cleared to 1 once and then never written, so
// copies and destination-alpha blending see 1, as they would with no
// alpha channel at all.
bool Win32Backend::makeContextCurrent() {
  if (!deviceContext_ || !glContext_ ||
      !wglMakeCurrent(asDeviceContext(deviceContext_), asGlContext(glContext_)))
    return false;
  PIXELFORMATDESCRIPTOR have{};
  if (gDescriptor.cAlphaBits == 0 &&
      DescribePixelFormat(asDeviceContext(deviceContext_), pixelFormat_, sizeof have, &have) &&
      have.cAlphaBits > 0) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  }
  return true;
}

// Some drivers refuse to release when nothing is current; there is then
// nothing to release.
bool Win32Backend::releaseContextCurrent() {
  return wglGetCurrentContext() == nullptr || wglMakeCurrent(nullptr, nullptr) != 0;
}

void Win32Backend::showWindow() {
  if (!window_ || hidden_) return;
  ShowWindow(asWindow(window_), SW_SHOW);
  SetForegroundWindow(asWindow(window_));
  SetFocus(asWindow(window_));
  hasX11Window_ = GetPropA(asWindow(window_), kWineX11WindowProperty) != nullptr;
}

void Win32Backend::setTitle(const char* title) {
  if (window_) SetWindowTextA(asWindow(window_), title);
}

void Win32Backend::getClientSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  RECT client{};
  if (window_ && GetClientRect(asWindow(window_), &client)) {
    *width = client.right - client.left;
    *height = client.bottom - client.top;
  }
}

void Win32Backend::swapBuffers() {
  if (!deviceContext_ || x11WindowLost_) return;
  // Under wine, a swap into a window whose X11 window is gone, or the
  // next frame's first GL call after it, crashes or hangs the process in
  // wine's own X11 and GL side. So the loss is looked for after each drain
  // of the messages (wine handles X11 events while it looks for messages),
  // right before the swap, which a whole frame's drawing may otherwise
  // separate from the last look, and right after it, before the next frame
  // draws, each time with the X11 events that came in meanwhile handled.
  if (hasX11Window_ && lookForLostX11Window()) return;
  SwapBuffers(asDeviceContext(deviceContext_));
  if (hasX11Window_) lookForLostX11Window();
}

bool Win32Backend::lookForLostX11Window() {
  // A wait of no time on the queue has wine handle the X11 events.
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  noticeLostX11Window();
  return x11WindowLost_;
}

void Win32Backend::noticeLostX11Window() {
  if (x11WindowLost_ || GetPropA(asWindow(window_), kWineX11WindowProperty)) return;
  x11WindowLost_ = true;
  wglMakeCurrent(nullptr, nullptr);
}

void* Win32Backend::getProcAddress(const char* name) { return glContext_ ? procAddress(name) : nullptr; }

void* Win32Backend::nativeWindow() { return window_; }

bool Win32Backend::pollEvent(Event* event) {
  if (queue_.pop(event)) return true;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      event->type = EventType::Quit;
      event->key = 0;
      return true;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (queue_.pop(event)) return true;
  }
  // A lost X11 window (see swapBuffers) is a close request, heard once.
  if (hasX11Window_) noticeLostX11Window();
  if (x11WindowLost_ && !x11WindowLossHeard_) {
    x11WindowLossHeard_ = true;
    event->type = EventType::Quit;
    event->key = 0;
    return true;
  }
  return false;
}

std::uint64_t Win32Backend::counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

std::uint64_t Win32Backend::counterFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>(frequency.QuadPart);
}

// A box raised while the window exists belongs to it: the window system
// keeps an owned box in front of its owner (a fullscreen one too, and after
// a click on the owner, which stays disabled until the box is answered),
// where a box of no owner can end up behind the show's window, unseen,
// with the show waiting for it. Every box asks to come to the front.
MessageAnswer Win32Backend::showMessageBox(const char* text, const char* caption,
                                           MessageButtons buttons, MessageIcon icon) {
  UINT type = (buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK) | MB_SETFOREGROUND;
  if (icon == MessageIcon::Exclamation) type |= MB_ICONEXCLAMATION;
  if (icon == MessageIcon::Stop) type |= MB_ICONSTOP;
  if (icon == MessageIcon::Information) type |= MB_ICONINFORMATION;
  const std::string systemText = windows1252FromUtf8(text);
  const std::string systemCaption = windows1252FromUtf8(caption);
  const int pressed = MessageBoxA(asWindow(window_), systemText.c_str(), systemCaption.c_str(), type);
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return pressed == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

// Never destroyed, like the other platforms' own backends: the window and
// its context live until the process ends.
Backend& platformBackend() {
  static Win32Backend* instance = new Win32Backend;
  return *instance;
}

std::unique_ptr<Backend> makeNativeBackend(const BackendOptions& options) {
  return std::make_unique<Win32Backend>(options);
}

}  // namespace platform
