// synth.h: the top of the sound tree, 16 instruments, a mixer and three
// effect buses, rendered one stereo block per sequencer tick.
//
//     Synth synth;
//     synth.resizeBlock(661);
//     synth.sendEvent(0, NoteOn, 255u << 16 | 36);
//     synth.render(left, right);              // one block, overwritten
//
// Per block: each sounding instrument among the first six (the others are
// never heard) renders into a mono buffer m; the mixer adds
//     left  += (1 - pan)*volume*m        right += pan*volume*m
//     bus k += volume*send[k]*m          for every send that is not 0
// then each bus runs its effects from its send into the outputs, and the
// result is limited to -1..1. The render's cost is written to the debug
// channel as "synth: %f", the percentage of the block's real-time length.
//
// Where the build has SIMD lanes (voice_lanes.h) the voices render up to
// sixteen at a time, each voice in a buffer of its own summed in voice order;
// setLaneRendering(false) renders every voice on its own, as a build
// without lanes does. Both give the same samples, bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "music/effect_bus.h"
#include "music/instrument.h"
#include "music/synth_scratch.h"
#include "music/synth_unit.h"
#include "music/unit_records.h"
#include "music/voice_lanes.h"

class Synth : public SynthUnit {
 public:
  static constexpr int kInstruments = 16;
  static constexpr int kRenderedInstruments = 6;
  static constexpr int kBuses = 3;
  static constexpr int kLoadedBlockSize = 500;

  Synth();

  // The synth section, "+SNT" ... "-SNT".
  void load(SynthStream& in) override;
  void render(float* left, float* right);
  void resizeBlock(int n);
  // Controller values move from bits 16..23 to bits 24..31 on the way.
  void sendEvent(int instrument, int type, std::uint32_t value);

  int blockSize() const { return blockSize_; }
  // Voices in lanes (the default where the build has them), or each on
  // its own; asking for lanes where there are none renders each on its own.
  void setLaneRendering(bool on) { laneRendering_ = on && ORMEL_VOICE_LANES; }
  bool laneRendering() const { return laneRendering_; }
  // The lanes' instruction set (the CPU's best by default; see voice_lanes.h).
#if ORMEL_VOICE_LANES
  void setLaneInstructions(LaneInstructions set) { lanes_.useInstructions(set); }
  LaneInstructions laneInstructions() const { return lanes_.instructions(); }
#else
  void setLaneInstructions(LaneInstructions) {}
  LaneInstructions laneInstructions() const { return LaneInstructions::Sse2; }
#endif

  std::array<std::unique_ptr<Instrument>, kInstruments> instruments;
  // Volume, pan and the sends of each instrument.
  std::array<MixerRecord, kInstruments> mixer;
  std::array<EffectBus, kBuses> buses;
  SynthScratch scratch;

 private:
  void applyBlockSize(int n);
  bool anyVoiceReadsShared() const;
  void renderVoicesInLanes(bool (&sounding)[kRenderedInstruments]);
  void mixInstrument(int i, const float* mono, float* left, float* right);

  std::array<std::vector<float>, kBuses> busBuffers_;
  std::int32_t blockSize_ = 0;
  bool laneRendering_ = ORMEL_VOICE_LANES;
  // One mono buffer per rendered instrument, for the lanes.
  std::array<std::vector<float>, kRenderedInstruments> monos_;
#if ORMEL_VOICE_LANES
  VoiceLanes lanes_;
#endif
};
