/* x11_window_request close|destroy WINDOW-ID: does to an X11 window what
 * another X client can:
 *   close    asks it to close, as a window manager's close button does (a
 *            WM_DELETE_WINDOW client message)
 *   destroy  destroys it outright, leaving its owner's connection up */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int sendCloseRequest(Display* display, Window window) {
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}

int main(int argc, char** argv) {
  const int close = argc == 3 && strcmp(argv[1], "close") == 0;
  const int destroy = argc == 3 && strcmp(argv[1], "destroy") == 0;
  if (!close && !destroy) {
    fprintf(stderr, "usage: %s close|destroy WINDOW-ID\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  Window window = (Window)strtoul(argv[2], NULL, 0);
  int done = 1;
  if (close) done = sendCloseRequest(display, window);
  if (destroy) XDestroyWindow(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return done ? 0 : 1;
}
