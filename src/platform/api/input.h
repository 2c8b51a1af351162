// input.h: key and quit events from the window, as virtual-key codes.
//
// Keys are reported with the virtual-key codes the system was written
// against: letters 'A'..'Z', digits '0'..'9', Escape 27, and so on (the
// constants below). Keys without a code are not reported.
//
//     platform::Event event;
//     while (platform::pollEvent(&event)) {
//       if (event.type == platform::EventType::Quit) ...
//       if (event.type == platform::EventType::KeyDown && event.key == platform::kKeyEscape) ...
//     }
#pragma once

namespace platform {

enum class EventType { KeyDown, KeyUp, Quit };

struct Event {
  EventType type = EventType::Quit;
  int key = 0;  // 1..255 for key events
};

constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyReturn = 13;
constexpr int kKeyShift = 16;
constexpr int kKeyControl = 17;
constexpr int kKeyAlt = 18;
constexpr int kKeyPause = 19;
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyInsert = 45;
constexpr int kKeyDelete = 46;
constexpr int kKeyNumpad0 = 96;  // through 105 for numpad 9
constexpr int kKeyF1 = 112;      // through 123 for F12

// Takes the next waiting event; false when none is left.
bool pollEvent(Event* event);

}  // namespace platform
