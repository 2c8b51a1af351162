// test_songs.h: complete little songs for the playback and render tests.
#pragma once

#include <cstdint>
#include <vector>

// Six instruments that between them use every waveform, both mix modes,
// FM and sync, all three modulators, the filter modes, the distortions,
// both chorus modes and the delays; a few order steps of notes, transposes
// and controller slides at tempo 125, 256 ticks per order step.
std::vector<std::uint8_t> richTestSong();

// Chains that render apart from the usual ones: an oscillator that
// generates nothing and passes on what the voice before it left, FM and
// sync from it, stepped noise beside lane voices, modulated pulse and
// cycle noise, sine on both paths, ten voices sounding at once, effect
// chains of filters and every distortion mode or none, unknown waveform,
// mix and filter modes, a step modulated below zero and the chorus's plain
// mode.
std::vector<std::uint8_t> chainTestSong();

// Chords for the voice lanes: one instrument of four layers whose chains
// are one, two and three oscillators long, so that its voices sit in lanes
// out of their order, with FM and sync on sine, triangle and pulse, FM
// depths ramped by a modulator, a sine whose step runs far below zero (its
// angle leaves the sine's reduction range); frequency-modulated sines
// beside synced cycle noise, more voices at once than one lane group
// holds; a voice that follows what a short chain after a long one left
// behind; stepped noise alone and in a longer chain.
std::vector<std::uint8_t> laneTestSong();

// One quiet note on instrument 0 and an otherwise empty song of `steps`
// order steps at the given tempo.
std::vector<std::uint8_t> plainTestSong(std::uint8_t tempo = 125);
