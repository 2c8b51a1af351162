/*
 * Turns events into blocks of stereo sound. Events go straight to an instrument; render then sums
 * the voices into one mono signal per sounding instrument, mixes that into the output and the
 * effect buses, runs the buses and clips the result. Voices render either one by one or gathered
 * in lanes, and both ways share the scratch buffers. The loops run to blockSize_, so the buffers
 * are resized together in applyBlockSize, and the caller's left and right need room for that many
 * samples.
 */
#include "music/synth.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "music/music_messages.h"
#include "music/record_reader.h"
#include "music/synth_stream.h"
#include "platform/api/debug_output.h"

namespace {

// Puts the first character in the lowest byte, so "-SNT" becomes 0x544E532D. The array size admits
// only four characters and the terminator.
constexpr std::uint32_t magic(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// Seconds of real time per sample, as a percentage factor: 100 * 44,100.
constexpr double kLoadScale = 4410000.0;

using Clock = std::chrono::steady_clock;

}  // namespace

Synth::Synth() : SynthUnit(UnitContainer) {
  // The instruments are given the same scratch, so its one resize in applyBlockSize serves them
  // together.
  for (auto& instrument : instruments) instrument = std::make_unique<Instrument>(&scratch);

  buses[0].slots[1] = std::make_unique<Delay>();
  buses[1].slots[0] = std::make_unique<Chorus>();
  auto delay = std::make_unique<Delay>();
  delay->params.left = {64, 64, 0.5f, 0.8f};
  delay->params.right = {32, 64, 0.5f, 0.8f};
  delay->params.dry = 0.0f;
  delay->update();
  buses[2].slots[0] = std::move(delay);
}

void Synth::load(SynthStream& in) {
  in.readUInt(4);  // "+SNT"
  for (auto& instrument : instruments) {
    instrument->load(in);
    if (!in.ok()) return;
  }
  for (MixerRecord& m : mixer) readRecord(in, m);
  for (auto& bus : buses) {
    bus.load(in);
    if (!in.ok()) return;
  }
  // Units created while loading have no buffers yet: size them all.
  applyBlockSize(kLoadedBlockSize);
  const std::uint32_t closing = in.readUInt(4);
  // Testing ok first keeps a block that ended early from also being reported as a wrong closing
  // magic.
  if (in.ok() && closing != magic("-SNT")) showMusicMessage("FUCK", "FUCK");
}

// An unchanged size costs nothing here. load calls applyBlockSize directly, because its new units
// need buffers even when the size stays the same.
void Synth::resizeBlock(int n) {
  if (n != blockSize_) applyBlockSize(n);
}

void Synth::applyBlockSize(int n) {
  blockSize_ = n;
  scratch.resize(n);
  for (auto& b : busBuffers_) b.assign(static_cast<std::size_t>(n), 0.0f);
  for (auto& m : monos_) m.assign(static_cast<std::size_t>(n), 0.0f);
#if ORMEL_VOICE_LANES
  lanes_.resize(n);
#endif
  for (auto& instrument : instruments) instrument->resizeBlock(n);
  for (auto& bus : buses) bus.resizeBlock(n);
}

void Synth::sendEvent(int instrument, int type, std::uint32_t value) {
  // Multiplies the upper half by 256 and keeps the lower half: 0x00400007 becomes 0x40000007.
  if (type == ControllerChange) value = ((value >> 16) << 8 & 0xFFFF) << 16 | (value & 0xFFFF);
  instruments[instrument]->event(type, value);
}

void Synth::render(float* left, float* right) {
  // The load line is measured and formatted only while someone reads it.
  const bool reportLoad = platform::debugOutputShown();
  const Clock::time_point t0 = reportLoad ? Clock::now() : Clock::time_point{};
  const Clock::time_point start = reportLoad ? Clock::now() : Clock::time_point{};
  const int n = blockSize_;

  for (auto& b : busBuffers_) std::fill(b.begin(), b.end(), 0.0f);
  std::fill(left, left + n, 0.0f);
  std::fill(right, right + n, 0.0f);

  scratch.sharedReaders = anyVoiceReadsShared();
  if (laneRendering_) {
    bool sounding[kRenderedInstruments];
    renderVoicesInLanes(sounding);
    for (int i = 0; i < kRenderedInstruments; ++i) {
      if (sounding[i]) mixInstrument(i, monos_[i].data(), left, right);
    }
  } else {
    // One buffer is enough here, since an instrument is mixed before the next one clears it.
    float* mono = scratch.work3.data();
    for (int i = 0; i < kRenderedInstruments; ++i) {
      Instrument& instrument = *instruments[i];
      if (!instrument.isActive()) continue;
      std::fill(mono, mono + n, 0.0f);
      instrument.render(mono);
      mixInstrument(i, mono, left, right);
    }
  }
  // The buses run after the last instrument, when their sends are complete.
  for (int k = 0; k < kBuses; ++k) {
    buses[k].process(busBuffers_[k].data(), busBuffers_[k].data(), left, right);
  }
  for (int j = 0; j < n; ++j) {
    if (left[j] > 1.0f) left[j] = 1.0f;
    if (left[j] < -1.0f) left[j] = -1.0f;
    if (right[j] > 1.0f) right[j] = 1.0f;
    if (right[j] < -1.0f) right[j] = -1.0f;
  }

  if (!reportLoad) return;
  // Less the cost of taking two time stamps, measured at the start.
  const Clock::time_point end = Clock::now();
  // A 661-sample block lasts about 15 ms, so 1.5 ms of work prints about 10, a percentage of real
  // time.
  const double elapsed = std::chrono::duration<double>((end - start) - (start - t0)).count();
  char line[64];
  std::snprintf(line, sizeof line, "synth: %f", elapsed * kLoadScale / n);
  platform::debugOutput(line);
}

void Synth::mixInstrument(int i, const float* mono, float* left, float* right) {
  const int n = blockSize_;
  const MixerRecord& m = mixer[i];
  for (int k = 0; k < kBuses; ++k) {
    if (m.sends[k] == 0.0f) continue;
    const float gain = m.volume * m.sends[k];
    float* bus = busBuffers_[k].data();
    for (int j = 0; j < n; ++j) bus[j] += gain * mono[j];
  }
  // Pan shares the volume out linearly: volume 0.8 at pan 0.25 gives 0.6 left and 0.2 right. The
  // sends above use the volume without the pan.
  const float gainL = (1.0f - m.pan) * m.volume;
  const float gainR = m.pan * m.volume;
  for (int j = 0; j < n; ++j) {
    left[j] += gainL * mono[j];
    right[j] += gainR * mono[j];
  }
}

bool Synth::anyVoiceReadsShared() const {
  for (int i = 0; i < kRenderedInstruments; ++i) {
    for (const Instrument::Layer& layer : instruments[i]->layers) {
      for (const auto& voice : layer.voices) {
        if (voice->chainNeeds().readsShared) return true;
      }
    }
  }
  return false;
}

// Every sounding instrument's voices, in the scalar path's order: their
// modulators tick in that order (the random Lfo levels depend on it), the
// voices the lanes accept gather in groups of up to VoiceLanes::kLanes
// (sixteen), and each other voice renders on its own after the group before
// it, from the shared oscillator buffers as the voice before it left them.
// Then each instrument's insert runs over its sum.
void Synth::renderVoicesInLanes(bool (&sounding)[kRenderedInstruments]) {
  for (int i = 0; i < kRenderedInstruments; ++i) {
    // The state is taken once, before voices are prepared, so that clearing, finishing and the
    // caller's mixing agree on the same instruments.
    sounding[i] = instruments[i]->isActive();
    if (sounding[i]) std::fill(monos_[i].begin(), monos_[i].end(), 0.0f);
  }
#if ORMEL_VOICE_LANES
  Voice* group[VoiceLanes::kLanes];
  float* groupOut[VoiceLanes::kLanes];
  int grouped = 0, lastVoice = 0;
  bool lastInLanes = false;
  const auto renderGroup = [&] {
    if (grouped == 0) return;
    lanes_.render(group, groupOut, grouped, scratch.sharedReaders);
    // Kept because grouped is reset next, while leaveSharedBuffers still has to know which lane
    // held the last voice.
    lastVoice = grouped - 1;
    grouped = 0;
  };
  for (int i = 0; i < kRenderedInstruments; ++i) {
    if (!sounding[i]) continue;
    for (Instrument::Layer& layer : instruments[i]->layers) {
      for (auto& voice : layer.voices) {
        if (!voice->prepare()) continue;
        if (VoiceLanes::accepts(*voice)) {
          group[grouped] = voice.get();
          // Each lane adds to its own instrument's sum, so one group may span several instruments.
          groupOut[grouped] = monos_[i].data();
          if (++grouped == VoiceLanes::kLanes) renderGroup();
          lastInLanes = true;
          continue;
        }
        if (lastInLanes) {
          // After a group that has just gone out full this does nothing, but lastVoice still names
          // its last lane, 15, for the shared buffers.
          renderGroup();
          if (scratch.sharedReaders) lanes_.leaveSharedBuffers(scratch, lastVoice);
        }
        voice->renderPrepared(monos_[i].data());
        lastInLanes = false;
      }
    }
  }
  // Renders the voices still waiting: of 20 accepted in a row, 16 went out at once and 4 are left.
  renderGroup();
  if (lastInLanes && scratch.sharedReaders) lanes_.leaveSharedBuffers(scratch, lastVoice);
#endif
  // Inserts wait until here because an instrument's sum may be incomplete until the last group is
  // rendered.
  for (int i = 0; i < kRenderedInstruments; ++i) {
    if (sounding[i]) instruments[i]->finish(monos_[i].data());
  }
}
