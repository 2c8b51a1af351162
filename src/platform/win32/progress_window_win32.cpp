/*
 * Draws a two-colour progress bar in a native window of its own. setPercent writes the value into
 * the window's extra bytes and forces a repaint, and the window procedure reads it back from there
 * to place the split, so the procedure needs no pointer to the object. Queued messages, closing by
 * the user among them, are handled when pumpMessages runs, which must happen on the thread that
 * opened the window.
 */
#include <windows.h>

#include "platform/api/progress_window.h"

namespace platform {

namespace {

constexpr COLORREF kDoneColour = RGB(0, 128, 255);
constexpr COLORREF kLeftColour = RGB(64, 0, 0);
constexpr int kPercentSlot = 0;  // the window's 4 bytes of storage

// The bar: the left percent of the client width done, the rest not yet.
LRESULT CALLBACK progressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongA(window, kPercentSlot, 0);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      const LONG percent = GetWindowLongA(window, kPercentSlot);
      // Multiplying before dividing keeps the integer result: 300 pixels at 33 percent give 9900 /
      // 100 = 99, where 33 / 100 first would give 0. Both rectangles share this edge, and FillRect
      // leaves out the right one, so they neither overlap nor leave a gap.
      const LONG split = client.left + (client.right - client.left) * percent / 100;
      RECT done{client.left, client.top, split, client.bottom};
      RECT left{split, client.top, client.right, client.bottom};
      HBRUSH doneBrush = CreateSolidBrush(kDoneColour);
      HBRUSH leftBrush = CreateSolidBrush(kLeftColour);
      FillRect(dc, &done, doneBrush);
      FillRect(dc, &left, leftBrush);
      DeleteObject(doneBrush);
      DeleteObject(leftBrush);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32ProgressWindow : public ProgressWindow {
 public:
  ~Win32ProgressWindow() override {
    if (window_) DestroyWindow(window_);
    // Destroying the window posts a quit message, which would otherwise stay in the thread's queue
    // and end a later message loop.
    pumpMessages();
  }

  bool create(const char* windowClass, const char* title, int width, int height) {
    WNDCLASSA progressClass{};
    progressClass.style = CS_HREDRAW | CS_VREDRAW;
    progressClass.lpfnWndProc = &progressProcedure;
    // Reserves the bytes that kPercentSlot indexes; without them the window has nowhere to keep
    // the percentage.
    progressClass.cbWndExtra = sizeof(LONG);
    progressClass.hInstance = GetModuleHandleA(nullptr);
    progressClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    progressClass.lpszClassName = windowClass;
    // A second pre-render finds the class still registered: that is fine.
    if (!RegisterClassA(&progressClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    RECT desktop;
    GetClientRect(GetDesktopWindow(), &desktop);
    // Centred by the outer size, frame included: 400 wide on a 1920 desktop starts at 760.
    window_ = CreateWindowExA(0, windowClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              (desktop.right - width) / 2, (desktop.bottom - height) / 2, width, height,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    return window_ != nullptr;
  }

  void setTitle(const char* title) override {
    if (IsWindow(window_)) SetWindowTextA(window_, title);
  }

  void setPercent(int percent) override {
    // Kept even when the window is gone, so percent() still answers with the last value set.
    percent_ = percent;
    if (!IsWindow(window_)) return;
    SetWindowLongA(window_, kPercentSlot, percent);
    // No background erase is asked for, since painting covers the whole client area. UpdateWindow
    // then paints at once, without waiting for the next pumpMessages.
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
  }

  int percent() const override { return percent_; }

  // Every pending message of the thread; the quit message a closed window
  // posts is taken here too, and ends nothing.
  void pumpMessages() override {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // The user may have closed the window during the loop; dropping the handle keeps the
    // destructor from destroying it again.
    if (window_ && !IsWindow(window_)) window_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
  int percent_ = 0;
};

}  // namespace

std::unique_ptr<ProgressWindow> ProgressWindow::open(const char* windowClass, const char* title, int width,
                                                     int height) {
  auto window = std::make_unique<Win32ProgressWindow>();
  if (!window->create(windowClass, title, width, height)) return nullptr;
  return window;
}

}  // namespace platform
