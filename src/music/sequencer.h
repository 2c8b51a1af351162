// sequencer.h: plays a song one tick at a time.
//
//     Sequencer seq(synth);
//     seq.setTempo(song.tempo);       // block size = samplesPerTick
//     seq.reset(&song, 0);
//     for (;;) { seq.tick(); synth.render(left, right); }
//
// A tick is the unit of musical time and of rendering: the tick's events
// reach the instruments, then the synth renders one block of
// samplesPerTick samples. Every ticksPerStep ticks the order lists may
// start patterns and set controller slides; a pattern row lasts `speed`
// ticks.
//
// Controller slides: a controller k of a channel runs from `start` to
// `end` across the rows of the pattern, current = start + row/rows*(end -
// start), and is sent as current plus its offset (set by pattern commands),
// limited to 0..255. A slide (start != end) is sent every tick; a constant
// value only when it is set.
#pragma once

#include <cstdint>
#include <functional>

#include "music/song.h"

class Synth;

// 44,100 samples * 60 s per minute at 32 ticks per beat: 661 at tempo 125.
int samplesPerTick(int tempo);

class Sequencer {
 public:
  // The song always has 16 channels; loading never changes that.
  static constexpr int kChannels = Song::kTracks;
  static constexpr std::int32_t kSendFlag = 0x1000;

  struct Controller {
    float start = 0.0f;
    float end = 0.0f;
    float current = 0.0f;
    std::int32_t flags = 0;  // low byte: offset; kSendFlag: send at this tick
  };
  struct Channel {
    const Pattern* pattern = nullptr;
    std::int8_t transpose = 0;
    std::int32_t countdown = 0;
    std::uint32_t row = 0;
    std::int32_t speed = 0;
    std::uint16_t held[Pattern::kColumns] = {};
    Controller controllers[256];
    // One bit per controller that is sent at the next tick: a slide
    // (start != end) or a value just set (kSendFlag). The tick visits only
    // these, in controller order.
    std::uint64_t live[4] = {};
    void markLive(int k) { live[k >> 6] |= std::uint64_t{1} << (k & 63); }
  };

  // Sees every event on its way to the synth (tools and tests).
  using Observer = std::function<void(int channel, int type, std::uint32_t value)>;

  explicit Sequencer(Synth& synth) : synth_(synth) {}
  void observe(Observer observer) { observer_ = std::move(observer); }

  // Sets samplesPerTick and resizes the synth's block to it.
  void setTempo(int tempo);
  void reset(const Song* song, std::uint32_t startOrder);
  void tick();

  int samplesPerTick() const { return samplesPerTick_; }
  std::uint32_t orderPosition() const { return orderPosition_; }
  std::uint32_t ticks() const { return tick_; }

 private:
  void applyOrderStep();
  void playRow(int channel, Channel& ch);
  void sendControllers(int channel, Channel& ch);
  void send(int channel, int type, std::uint32_t value);

  Synth& synth_;
  Observer observer_;
  const Song* song_ = nullptr;
  std::uint32_t orderPosition_ = 0;
  std::uint32_t tick_ = 0;
  int samplesPerTick_ = 0;
  Channel channels_[kChannels];
};
