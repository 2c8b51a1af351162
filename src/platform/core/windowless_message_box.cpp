// The message box of a program that links no window system (ormel-songwav
// renders the music, whose failures are boxes, and nothing else): the
// same line on standard error as a desktop without a display shows.
#include "platform/api/message_box.h"

namespace platform {

MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons, MessageIcon) {
  return answerOnStandardError(text, caption, buttons);
}

}  // namespace platform
