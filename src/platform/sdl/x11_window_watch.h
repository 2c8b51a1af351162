// x11_window_watch.h: the show's X11 window destroyed by another X client.
//
//     platform::x11::installErrorHandler();        // once SDL's video is up
//     platform::x11::watchWindow(window);          // the viewer's window
//     if (platform::x11::watchedWindowLost()) ...  // a close request
//     platform::x11::watchWindow(nullptr);         // closed as asked
//
// Every request on a destroyed window fails with an X error (the frame's
// swap sends some). SDL's own error handler answers any error by
// restoring the display mode from inside Xlib's error callback, which then
// waits for the display lock the failing call holds: the show hung for
// good, deaf even to SIGTERM. Its replacement takes an error about the
// watched window (it no longer exists) as the sign that it was destroyed,
// and from then on lets every X error pass, as closing what referred to
// the window gives more; any other error goes to Xlib's own handler, which
// reports it and ends the process, as before. The handler runs on the
// thread whose X call failed, and only sets flags.
#pragma once

struct SDL_Window;

namespace platform::x11 {

// With SDL's x11 video driver in use: replaces its error handler, once per
// process. Does nothing on another driver.
void installErrorHandler();
// The window whose destruction ends the show; nullptr watches none.
void watchWindow(SDL_Window* window);
bool watchedWindowLost();

}  // namespace platform::x11
