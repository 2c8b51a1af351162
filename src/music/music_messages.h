// music_messages.h: how the music reports a failure to the viewer.
//
//     showMusicMessage("Could not play buffer!", "Error!");
//
// The messages go to a message box with an OK button; the show goes on
// after it is closed. A tool or test that must not stop for a box attaches
// a sink, which then receives every message instead.
#pragma once

using MusicMessageSink = void (*)(const char* text, const char* caption);

void showMusicMessage(const char* text, const char* caption);
// nullptr restores the message box.
void setMusicMessageSink(MusicMessageSink sink);
