/*
 * Turns the song's order lists and patterns into timed events for the synth. A tick applies the
 * order step when one is due, then lets each channel that has a pattern play a row or count down,
 * and last sends that channel's live controllers. With this order, a new pattern's first row and
 * its commands take effect within the same tick. setTempo and reset must come before the first
 * tick.
 */
#include "music/sequencer.h"

#include <bit>

#include "music/synth.h"

namespace {
constexpr int kSamplesPerMinute = 44100 * 60;
constexpr int kTicksPerBeat = 32;
}  // namespace

int samplesPerTick(int tempo) { return kSamplesPerMinute / (tempo * kTicksPerBeat); }

void Sequencer::setTempo(int tempo) {
  samplesPerTick_ = ::samplesPerTick(tempo);
  synth_.resizeBlock(samplesPerTick_);
}

void Sequencer::reset(const Song* song, std::uint32_t startOrder) {
  song_ = song;
  orderPosition_ = startOrder;
  tick_ = 0;
  for (Channel& ch : channels_) ch = Channel{};
}

void Sequencer::tick() {
  if (tick_ % song_->ticksPerStep == 0) applyOrderStep();
  for (int i = 0; i < song_->channelCount && i < kChannels; ++i) {
    Channel& ch = channels_[i];
    if (!ch.pattern) continue;
    if (ch.countdown > 0) {
      --ch.countdown;
    } else if (ch.row < ch.pattern->rows) {
      playRow(i, ch);
    }
    sendControllers(i, ch);
  }
  ++tick_;
}

void Sequencer::applyOrderStep() {
  for (int i = 0; i < song_->channelCount && i < kChannels; ++i) {
    const Track& track = song_->tracks[i];
    // A track that has run out leaves its channel on the pattern it was playing.
    if (track.length <= orderPosition_) continue;
    const OrderEntry& e = track.entries[orderPosition_];
    Channel& ch = channels_[i];
    // Held notes survive the change of pattern, so a later cell in the same column can still
    // release them.
    if (e.pattern != 0) {
      ch.pattern = &song_->patterns[e.pattern];
      ch.transpose = static_cast<std::int8_t>(e.transpose);
      ch.countdown = 0;
      ch.row = 0;
      ch.speed = song_->speed;
      // A new pattern freezes every slide where it stands; what was set to
      // be sent still is.
      for (Controller& c : ch.controllers) c.start = c.end = c.current;
      for (int k = 0; k < 256; ++k) {
        if (!(ch.controllers[k].flags & kSendFlag)) ch.live[k >> 6] &= ~(std::uint64_t{1} << (k & 63));
      }
    }
    const std::uint8_t slides[2][3] = {{e.controllerA, e.aStart, e.aEnd},
                                       {e.controllerB, e.bStart, e.bEnd}};
    for (const auto& slide : slides) {
      if (slide[0] == 0) continue;
      Controller& c = ch.controllers[slide[0]];
      c.start = static_cast<float>(slide[1]);
      c.end = static_cast<float>(slide[2]);
      if (c.start == c.end) c.flags |= kSendFlag;
      ch.markLive(slide[0]);
    }
  }
  ++orderPosition_;
}

void Sequencer::playRow(int channel, Channel& ch) {
  const Pattern::Row& row = ch.pattern->cells[ch.row];
  for (int l = 0; l < Pattern::kColumns; ++l) {
    const PatternCell& cell = row[l];
    const std::uint32_t velocity = static_cast<std::uint32_t>(cell.velocity) << 16;
    if (cell.note == 255) {
      if (ch.held[l]) send(channel, NoteOff, velocity | ch.held[l]);
      ch.held[l] = 0;
    } else if (cell.note != 0) {
      if (ch.held[l]) send(channel, NoteOff, velocity | ch.held[l]);
      // The transposed number is kept, so the later note-off matches this note-on even if the
      // transpose changes. Velocity 100 and note 60 are sent as 100 * 65536 + 60 = 6553660.
      const auto note = static_cast<std::uint16_t>(ch.transpose + cell.note);
      ch.held[l] = note;
      send(channel, NoteOn, velocity | note);
    }
    if (cell.command == 255) {
      ch.speed = cell.value;
    } else if (cell.command != 0) {
      ch.controllers[cell.command].flags = cell.value | kSendFlag;
      ch.markLive(cell.command);
    }
  }
  // This tick is the row's first: speed 6 leaves a countdown of 5, and the next row plays 6 ticks
  // after this one.
  ch.countdown = ch.speed - 1;
  ++ch.row;
}

void Sequencer::sendControllers(int channel, Channel& ch) {
  // A row played in this tick has already advanced ch.row, so the first of 64 rows gives 1/64 and
  // the last gives 1, where a slide rests on its end value.
  const std::uint16_t rows = ch.pattern->rows;
  // A pattern without rows has no position to slide along.
  const float position = rows ? static_cast<float>(ch.row) / static_cast<float>(rows) : 0.0f;
  for (int word = 0; word < 4; ++word) {
    // The loop walks a copy of the word, so clearing live bits inside it does not disturb the
    // walk.
    for (std::uint64_t bits = ch.live[word]; bits; bits &= bits - 1) {
      const int k = word * 64 + std::countr_zero(bits);
      Controller& c = ch.controllers[k];
      c.flags &= ~kSendFlag;
      if (c.start == c.end) ch.live[word] &= ~(std::uint64_t{1} << (k & 63));
      c.current = c.start + position * (c.end - c.start);
      float v = c.current + static_cast<float>(c.flags & 0xFF);
      if (v < 0.0f) v = 0.0f;
      if (v > 255.0f) v = 255.0f;
      send(channel, ControllerChange, static_cast<std::uint32_t>(v) << 16 | static_cast<std::uint32_t>(k));
    }
  }
}

void Sequencer::send(int channel, int type, std::uint32_t value) {
  if (observer_) observer_(channel, type, value);
  synth_.sendEvent(channel, type, value);
}
