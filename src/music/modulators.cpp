/*
 * Computes control signals one tick at a time: each tick leaves the level for now in value and the
 * level one tick later in next, so a reader can ramp between them. Events only change state such
 * as gates, counters and targets, and the following tick turns that into levels. Cloning copies
 * the parameters alone, so a clone starts with its own fresh playing state.
 */
#include "music/modulators.h"

#include <cmath>

#include "engine/portable_math.h"
#include "music/record_reader.h"
#include "music/synth_stream.h"

namespace {
// 1/255 and 1/65535 as the synthesizer multiplies by them.
constexpr float kVelocityScale = 0.003921569f;
constexpr float kControllerScale = 0.000015259022f;
constexpr float kLfoSineCycle = 6.29184f;
}  // namespace

// --- Envelope ---------------------------------------------------------------

void Envelope::load(SynthStream& in) { readRecord(in, params); }

// Level before velocity scaling, t ticks after the note-on. Each stage is entered only while t
// lies before its end, so a stage of length 0 is skipped and never divides by zero.
float Envelope::rawAt(std::int32_t t) const {
  const std::int32_t a = params.attack, d = params.decay, r = params.release;
  const float s = params.sustain;
  if (gate) {
    if (t < a) {
      const float rise = static_cast<float>(t) / static_cast<float>(a);
      // Rises from startLevel to 1: with attack 4, t = 1 and startLevel 0.5 this is 0.25 + 0.75 *
      // 0.5 = 0.625.
      return rise + (1.0f - rise) * startLevel;
    }
    if (t < a + d) return 1.0f - (1.0f - s) * static_cast<float>(t - a) / static_cast<float>(d);
    if (params.hold) return s;
    // Without hold the note fades out by itself after the decay, even while the gate is still on.
    if (t < a + d + r) return (1.0f - static_cast<float>(t - a - d) / static_cast<float>(r)) * s;
    return 0.0f;
  }
  if (t < releaseCounter + r) {
    return releaseLevel - releaseLevel * static_cast<float>(t - releaseCounter) / static_cast<float>(r);
  }
  return 0.0f;
}

float Envelope::scaled(float level) const {
  const float v = params.velocityAmount;
  // The amount blends between a fixed level and full velocity response: amount 0.5 and velocity
  // 0.5 give a factor of 0.75.
  if (v > 0.0f) return (velocity * v + 1.0f - v) * level;
  if (v < 0.0f) return (velocity * v + v + 2.0f) * level;
  return level;
}

void Envelope::tick() {
  raw = rawAt(counter);
  value = scaled(raw);
  ++counter;
  // Leaves raw at the level for the advanced counter. A note-off stores both, so the release
  // starts exactly where next ended.
  raw = rawAt(counter);
  lastRaw = raw;
  next = scaled(raw);
}

void Envelope::event(int type, std::uint32_t v) {
  if (type == NoteOn) {
    gate = true;
    // The velocity is in the upper 16 bits, and 255 there gives 1.0.
    const float newVelocity = static_cast<float>((v >> 16) & 0xFFFF) * kVelocityScale;
    counter = 0;
    // lastRaw is not cleared with these, because the start level below needs it.
    raw = value = next = 0.0f;
    // Retriggering starts the attack from the level already reached. A note
    // of velocity 0 has no level to match, so it starts from silence.
    startLevel = newVelocity != 0.0f ? velocity * lastRaw / newVelocity : 0.0f;
    velocity = newVelocity;
  } else if (type == NoteOff) {
    gate = false;
    // A further note-off restarts the release from the level reached by then.
    releaseCounter = counter;
    releaseLevel = raw;
  }
}

std::unique_ptr<Modulator> Envelope::cloneParameters() const {
  auto copy = std::make_unique<Envelope>();
  copy->params = params;
  return copy;
}

// --- Lfo --------------------------------------------------------------------

void Lfo::load(SynthStream& in) {
  readRecord(in, params);
  if (params.period == 0) {
    in.fail("an Lfo has period 0");
    // Tick divides by the period and wraps on reaching it, so it must not stay 0 even after a
    // failed load.
    params.period = 1;
  }
}

float Lfo::randomLevel() {
  return static_cast<float>(random_->next()) * 2.0f / static_cast<float>(SynthRandom::kMax) - 1.0f;
}

namespace {
// Level of the deterministic waveforms at position k of period n.
float lfoLevel(LfoWave waveform, std::int32_t k, std::int32_t n) {
  const float kf = static_cast<float>(k), nf = static_cast<float>(n);
  switch (waveform) {
    case LfoWave::Sine:
      return pmath::sin(kf * kLfoSineCycle / nf);
    case LfoWave::Saw:
      return 2.0f * kf / nf - 1.0f;
    case LfoWave::Square:
      // For n = 8, positions 0 to 4 are low and 5 to 7 high.
      return k > n / 2 ? 1.0f : -1.0f;
    case LfoWave::Triangle: {
      const std::int32_t h = n / 2;
      if (k < h) return 4.0f * kf / nf - 1.0f;
      // For n = 8 the level is -1 at k = 0, 1 at k = 4 and -1 again at k = 8, so the cycles join.
      return 1.0f - 4.0f * static_cast<float>(k - h) / nf;
    }
    default:
      return 0.0f;
  }
}
}  // namespace

void Lfo::tick() {
  const std::int32_t k = position, n = params.period;
  switch (params.waveform) {
    case LfoWave::Sine:
    case LfoWave::Saw:
    case LfoWave::Triangle:
      value = lfoLevel(params.waveform, k, n);
      // k + 1 may equal n and is not wrapped, so the last step of a saw climbs to 1 instead of
      // sloping back to -1.
      next = lfoLevel(params.waveform, k + 1, n);
      break;
    case LfoWave::Square:
      // Equal ends make the edge a jump between ticks, not a ramp.
      value = next = lfoLevel(LfoWave::Square, k, n);
      break;
    case LfoWave::RandomSteps:
      if (k == 0) randomCurrent = randomLevel();
      value = next = randomCurrent;
      break;
    case LfoWave::RandomRamps: {
      if (k == 0) {
        // The old target becomes the new start, so successive ramps meet: at k = n - 1 the weight
        // there is 1 and next equals randomCurrent.
        randomPrevious = randomCurrent;
        randomCurrent = randomLevel();
      }
      const float here = static_cast<float>(k) / static_cast<float>(n);
      const float there = static_cast<float>(k + 1) / static_cast<float>(n);
      value = (1.0f - here) * randomPrevious + here * randomCurrent;
      next = (1.0f - there) * randomPrevious + there * randomCurrent;
      break;
    }
    default:
      break;
  }
  value += params.offset;
  next += params.offset;
  // The fade comes after the offset and scales it too. With fadeIn 4 the factors are 0, 0.25, 0.5
  // and 0.75, then full level; fadeIn 0 skips the division.
  if (fadeCounter < params.fadeIn) {
    const float fade = static_cast<float>(fadeCounter) / static_cast<float>(params.fadeIn);
    value *= fade;
    next *= fade;
  }
  if (++position == n) position = 0;
  ++fadeCounter;
}

void Lfo::event(int type, std::uint32_t) {
  if (type != NoteOn) return;
  fadeCounter = 0;
  // Without retrigger the wave runs on across notes, and only the fade restarts.
  if (params.retrigger) position = 0;
}

std::unique_ptr<Modulator> Lfo::cloneParameters() const {
  auto copy = std::make_unique<Lfo>();
  copy->params = params;
  return copy;
}

// --- ControllerModulator ----------------------------------------------------

void ControllerModulator::load(SynthStream& in) { readRecord(in, params); }

void ControllerModulator::tick() {
  value = next;
  // Moves a fixed share of the remaining distance per tick: from 0 to target 1 with smoothing
  // 0.25, next is 0.25, then 0.4375. Smoothing 1 jumps at once, 0 never moves.
  next = (1.0f - params.smoothing) * next + params.smoothing * target;
}

void ControllerModulator::event(int type, std::uint32_t v) {
  if (type == ControllerChange && noteOf(v) == params.controller) {
    target = static_cast<float>((v >> 16) & 0xFFFF) * kControllerScale;
  }
}

std::unique_ptr<Modulator> ControllerModulator::cloneParameters() const {
  auto copy = std::make_unique<ControllerModulator>();
  copy->params = params;
  return copy;
}

// Gives null for any other type code, so callers must check the result.
std::unique_ptr<Modulator> createModulator(int type) {
  switch (type) {
    case UnitEnvelope:
      return std::make_unique<Envelope>();
    case UnitLfo:
      return std::make_unique<Lfo>();
    case UnitControllerModulator:
      return std::make_unique<ControllerModulator>();
    default:
      return nullptr;
  }
}
