// synth_modes.h: the named modes of the synthesizer's units and what each
// one does, in one table per kind.
//
//     const WaveformTraits& t = traitsOf(oscillator.params.waveform);
//     if (t.fitsInLanes) ...                     // the lanes render it
//     songc: v.choice("wave", r.waveform, kWaveformNames);
//
// A mode is stored as one byte in the song block and the block may hold
// any byte, so every enum takes values past its names: such a value does
// nothing (traitsOf gives a table's "unknown" entry), and the song compiler
// writes it as its number. The tables are indexed by the value; their
// names are the ones the song source uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// --- Oscillator waveforms ---------------------------------------------------

enum class Waveform : std::uint8_t { Sine, Pulse, None, Triangle, SteppedNoise, CycleNoise };

// What an oscillator of a waveform does with the chain's shared buffers
// (oscillator.h): its output buffer, which the next oscillator reads as
// its FM input, and its wrap buffer, which it may follow.
struct WaveformTraits {
  std::string_view name;
  // Writes its samples into the output buffer; a waveform that does not
  // passes on what the oscillator before it (or another voice) left there.
  bool writesOutput;
  // Runs on a phase: writes where its cycles wrap, and once modulated
  // (FM or sync from the oscillator before it) reads that one's output as
  // its FM input.
  bool writesWraps;
  // When modulated, jumps to the previous oscillator's wraps even without
  // sync (with sync every phase-driven waveform does).
  bool followsWraps;
  // Runs in the voice lanes' loops (voice_lanes.h), plain or modulated;
  // the others render through the scalar code.
  bool fitsInLanes;
};

inline constexpr WaveformTraits kWaveformTraits[] = {
    {"sine", true, true, false, true},
    {"pulse", true, true, true, true},
    {"none", false, false, false, false},
    {"tri", true, true, false, true},
    {"stepnoise", true, false, false, false},
    {"cyclenoise", true, true, true, false},
};
inline constexpr WaveformTraits kUnknownWaveform{"", false, false, false, false};

// --- Lfo waveforms ----------------------------------------------------------

enum class LfoWave : std::uint8_t { Sine, Saw, Square, Triangle, RandomSteps, RandomRamps };

struct LfoWaveTraits {
  std::string_view name;
};

inline constexpr LfoWaveTraits kLfoWaveTraits[] = {{"sine"}, {"saw"}, {"square"}, {"tri"}, {"randstep"}, {"randramp"}};
inline constexpr LfoWaveTraits kUnknownLfoWave{""};

// --- Mixing an oscillator into the chain's sum -------------------------------

enum class MixMode : std::uint8_t { Crossfade, Ring };

struct MixModeTraits {
  std::string_view name;
};

inline constexpr MixModeTraits kMixModeTraits[] = {{"cross"}, {"ring"}};
inline constexpr MixModeTraits kUnknownMixMode{""};

// --- Filter responses ---------------------------------------------------------

enum class FilterMode : std::uint8_t { LowPass, HighPass, BandPass, Notch };

struct FilterModeTraits {
  std::string_view name;
};

inline constexpr FilterModeTraits kFilterModeTraits[] = {{"lowpass"}, {"highpass"}, {"bandpass"}, {"notch"}};
inline constexpr FilterModeTraits kUnknownFilterMode{""};

// --- Distortion curves --------------------------------------------------------

enum class DistortionMode : std::uint8_t { Clip, Soft, Sine };

struct DistortionModeTraits {
  std::string_view name;
  // Runs in the voice lanes; the others shape their lane alone.
  bool fitsInLanes;
};

inline constexpr DistortionModeTraits kDistortionModeTraits[] = {{"clip", true}, {"soft", true}, {"sine", false}};
inline constexpr DistortionModeTraits kUnknownDistortionMode{"", false};

// --- Looking the tables up ----------------------------------------------------

// The traits of a value, the table's unknown entry past its names.
template <class Traits, std::size_t N, class Mode>
constexpr const Traits& traitsIn(const Traits (&table)[N], const Traits& unknown, Mode mode) {
  const std::size_t i = static_cast<std::size_t>(mode);
  return i < N ? table[i] : unknown;
}

constexpr const WaveformTraits& traitsOf(Waveform w) { return traitsIn(kWaveformTraits, kUnknownWaveform, w); }
constexpr const LfoWaveTraits& traitsOf(LfoWave w) { return traitsIn(kLfoWaveTraits, kUnknownLfoWave, w); }
constexpr const MixModeTraits& traitsOf(MixMode m) { return traitsIn(kMixModeTraits, kUnknownMixMode, m); }
constexpr const FilterModeTraits& traitsOf(FilterMode m) {
  return traitsIn(kFilterModeTraits, kUnknownFilterMode, m);
}
constexpr const DistortionModeTraits& traitsOf(DistortionMode m) {
  return traitsIn(kDistortionModeTraits, kUnknownDistortionMode, m);
}

// The names of a table, value 0 first, for the song source.
template <class Traits, std::size_t N>
constexpr std::array<std::string_view, N> namesOf(const Traits (&table)[N]) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = table[i].name;
  return names;
}

inline constexpr auto kWaveformNames = namesOf(kWaveformTraits);
inline constexpr auto kLfoWaveNames = namesOf(kLfoWaveTraits);
inline constexpr auto kMixModeNames = namesOf(kMixModeTraits);
inline constexpr auto kFilterModeNames = namesOf(kFilterModeTraits);
inline constexpr auto kDistortionModeNames = namesOf(kDistortionModeTraits);
