/*
 * Shows progress as a two-colour bar filling an SDL window. Opening brings up video, window and
 * renderer in that order, since each needs the one before. From then on a new percentage is
 * painted at once, while repainting after exposure or resizing and reacting to the close button
 * wait until messages are pumped.
 */
#include <SDL.h>

#include "platform/api/progress_window.h"

namespace platform {

namespace {

constexpr SDL_Color kDoneColour{0, 128, 255, 255};
constexpr SDL_Color kLeftColour{64, 0, 0, 255};

class SdlProgressWindow : public ProgressWindow {
 public:
  ~SdlProgressWindow() override {
    // Released in reverse order of creation; the checks let a creation that stopped half-way be
    // undone too. SDL counts subsystem users, so video stays up for others.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool create(const char* windowClass, const char* title, int width, int height) {
    // The class name names the window to the window manager.
    SDL_SetHint(SDL_HINT_APP_NAME, windowClass);
    videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!videoReady_) return false;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    paint();
    return true;
  }

  void setTitle(const char* title) override {
    if (window_) SDL_SetWindowTitle(window_, title);
  }
  void setPercent(int percent) override {
    percent_ = percent;
    paint();
  }
  int percent() const override { return percent_; }

  void pumpMessages() override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window_)) {
        // Closing only hides the window, so later title and percentage calls still have a valid
        // window and renderer.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) SDL_HideWindow(window_);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_RESIZED) paint();
      }
    }
  }

 private:
  void paint() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Rounds down: 33 percent of 301 pixels gives 99, and the other rectangle takes the remaining
    // 202, so no column is left unpainted.
    const int split = w * percent_ / 100;
    const SDL_Rect done{0, 0, split, h};
    const SDL_Rect left{split, 0, w - split, h};
    SDL_SetRenderDrawColor(renderer_, kDoneColour.r, kDoneColour.g, kDoneColour.b, kDoneColour.a);
    SDL_RenderFillRect(renderer_, &done);
    SDL_SetRenderDrawColor(renderer_, kLeftColour.r, kLeftColour.g, kLeftColour.b, kLeftColour.a);
    SDL_RenderFillRect(renderer_, &left);
    SDL_RenderPresent(renderer_);
  }

  bool videoReady_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  int percent_ = 0;
};

}  // namespace

std::unique_ptr<ProgressWindow> ProgressWindow::open(const char* windowClass, const char* title, int width,
                                                     int height) {
  auto window = std::make_unique<SdlProgressWindow>();
  // Returning here destroys the object, which frees whatever was already created.
  if (!window->create(windowClass, title, width, height)) return nullptr;
  return window;
}

}  // namespace platform
