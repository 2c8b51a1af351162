// window_framework.h: the one window of the show, its keys and its clock.
//
// A process-wide framework without an object: all of its state is global
// and there is at most one window. It opens the window and GL context step
// by step (showing a box naming the step that failed), keeps the table of
// held keys fed from the event queue (a key tapped between two queries
// counts as held for the next one), ends each frame (swap, clear, clock)
// and puts the mean frame rate in the title every 100 frames.
//
//     if (!openWindow("zarntest", 640, 480, 32, true)) return 1;
//     resetClock();
//     float time = 0.0f, delta = 0.0f;
//     while (!isKeyDown(kVkEscape) && !closeRequested()) {
//       ... draw ...
//       endFrame(&time, &delta, 3);
//     }
//     closeWindow();
//
// It runs on whichever platform backend is installed (platform/backend.h).
#pragma once

// Virtual-key codes of the keys the show reads (platform/input.h).
constexpr int kVkEscape = 27;
constexpr int kVkR = 'R';
constexpr int kVk1 = '1';  // '7' is kVk1 + 6

// Opens the window with a current GL context; false after any failure,
// which has then been reported in a message box.
bool openWindow(const char* title, int width, int height, int bits, bool fullscreen);
// Undoes whatever openWindow achieved; safe after a partial open.
void closeWindow();

// Drains the event queue into the key table. False when no window is open
// or the quit event was taken (the close request is then recorded).
bool pumpMessages();
// 1 while the key is held, and once for a key that went down since the
// last query of that key (a tap between two queries is seen once); 0
// otherwise; -1 (held) when no window is open. Drains the queue first.
int isKeyDown(int virtualKey);
// Whether the window was asked to close.
bool closeRequested();

void getClientSize(int* width, int* height);

// Swaps, clears by clearMode & 3 (1 colour, 2 depth, 3 both) with the clear
// colour the frame left, resets the clear colour to black, advances the
// clock and every 100 frames shows the frame rate in the title. Writes the
// seconds since the window opened and since the previous frame.
bool endFrame(float* time, float* delta, int clearMode);
// Makes the next endFrame the first frame: delta 0, time still counted
// from the moment the window opened.
void resetClock();

// The backend's window object, for the music player.
void* windowHandle();
