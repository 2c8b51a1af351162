// message_box.h: modal boxes that tell the viewer something or ask.
//
//     if (platform::showMessageBox("Use Windowed Mode Instead?", "Lumo GL",
//                                  platform::MessageButtons::YesNo,
//                                  platform::MessageIcon::Exclamation) ==
//         platform::MessageAnswer::Yes) ...
//
// A box has no owner window. When no box can be shown (no display), the
// text goes to standard error and the answer is the box's default button:
// OK, or Yes for a question.
#pragma once

namespace platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Exclamation, Stop, Information };
enum class MessageAnswer { Ok, Yes, No };

MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon);

// The box's default button: OK, or Yes for a question.
inline MessageAnswer defaultAnswer(MessageButtons buttons) {
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

// What stands in for a box that cannot be shown: "caption: text" on
// standard error, answered by the default button.
MessageAnswer answerOnStandardError(const char* text, const char* caption, MessageButtons buttons);

}  // namespace platform
