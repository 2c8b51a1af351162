/*
 * Prints a message box's caption and text to stderr and returns defaultAnswer's choice for its
 * buttons.
 */
#include "platform/api/message_box.h"

#include <cstdio>

namespace platform {

MessageAnswer answerOnStandardError(const char* text, const char* caption, MessageButtons buttons) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  return defaultAnswer(buttons);
}

}  // namespace platform
