// test_songs.h: complete little songs for the playback and render tests.
#pragma once

#include <cstdint>
#include <vector>

// Six instruments that between them use every waveform, both mix modes,
// FM and sync, all three modulators, the filter modes, the distortions,
// both chorus modes and the delays; a few order steps of notes, transposes
// and controller slides at tempo 125, 256 ticks per order step.
std::vector<std::uint8_t> richTestSong();

// One quiet note on instrument 0 and an otherwise empty song of `steps`
// order steps at the given tempo.
std::vector<std::uint8_t> plainTestSong(std::uint8_t tempo = 125);
