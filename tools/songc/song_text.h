// Song source text: the readable form of a song block.
//
//   songc::SongModel song = songc::parseSource(text);   // throws SongError
//   std::string text = songc::printSource(song);        // parses back to the same block
//
// The source is line based; a word starting with '#' begins a comment
// (a sharp inside a note name, C#4, does not). Instruments list their
// layers and each layer its modulators, oscillators and effects with named
// fields; fields left out keep the synthesizer's defaults. The pattern
// section holds the order list of each track and the patterns in tracker
// notation (C-4 80 .. ..: note, velocity, command, value). docs/soundtrack.md
// describes every line and field.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "song_block.h"
#include "song_model.h"

namespace songc {

SongModel parseSource(const std::string& text);

std::string printSource(const SongModel& song);

// Note numbers as the source spells them: names C-1 (6) to B-9 (113), a
// three-digit number for the rest; 0 is "...", 255 the note-off "===".
std::string noteName(int note);

// A note name is a semitone name and an octave digit; C-1 is note 6, so
// A-4 is note 51.
inline constexpr int kNoteNameOffset = 6;
inline constexpr std::array<std::string_view, 12> kSemitoneNames{"C-", "C#", "D-", "D#", "E-", "F-",
                                                                 "F#", "G-", "G#", "A-", "A#", "B-"};

}  // namespace songc
