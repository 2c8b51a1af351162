/*
 * Routes music messages to one process-wide sink, or to a message box.
 */
#include "music/music_messages.h"

#include <atomic>

#include "platform/api/message_box.h"

namespace {
std::atomic<MusicMessageSink> gSink{nullptr};
}  // namespace

void showMusicMessage(const char* text, const char* caption) {
  // A single load makes the pointer tested the pointer called, even if replaced meanwhile.
  if (MusicMessageSink sink = gSink.load()) {
    sink(text, caption);
  } else {
    platform::showMessageBox(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::None);
  }
}

void setMusicMessageSink(MusicMessageSink sink) { gSink.store(sink); }
