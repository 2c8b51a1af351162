/*
 * Builds whole songs in memory for the playback and render tests. Each song pairs a TestSynth
 * (instruments, mixer, bus effects) with a TestPatterns (tracks, patterns), and buildBlock turns
 * the two into the returned bytes. The first number of a track picks the instrument, and its order
 * steps name patterns by the number each PatternRec carries, starting at 1. Inside a voice,
 * modulation source 0 is the amplitude envelope and the listed modulators follow from 1. Layer and
 * oscillator order matters, since a voice can read what the one before it left behind.
 */
#include "music/test_songs.h"

#include "music/song_block_builder.h"

namespace {

// Takes plain ints so that loops can compute notes and velocities without a cast at each call. The
// casts keep only the low eight bits, so arguments must stay within 0 to 255: a velocity of 260
// would become 4.
CellRec cell(int column, int note, int velocity = 200, int command = 0, int value = 0) {
  return {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity),
          static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(value)};
}

}  // namespace

std::vector<std::uint8_t> richTestSong() {
  TestSynth s;
  {  // 0: bass, two triangles an octave apart through a swept low-pass.
    VoiceRec v;
    v.envelope = {1, 20, 8, 0.6f, 1.0f, 1};
    // These become sources 1 and 2 of the voice, and the filter slots below pick them by that
    // number, so reordering the list changes what the cutoff follows.
    v.modulators = {EnvRec{0, 30, 4, 0.1f, 0.0f, 1}, LfoRec{4, 1, 0.0f, 0, 1, 0.0f, 8}};
    OscRec upper;
    // Ratio 4 against the 2 a fresh OscRec holds gives the octave: 4 / 2 = 2.
    upper.ratio = 4, upper.detune = 0.01f, upper.mixAmount = 0.5f;
    v.oscillators = {OscRec{}, upper};
    v.effects = {FilterRec{0, 0.05f, 0.7f, 0.5f, {{{1, 0.3f}, {2, 0.02f}, {0, 0.0f}}}}};
    s.instruments[0].layers = {{4, v}};
    s.mixer[0] = {0.7f, 0.4f, {0.2f, 0.0f, 0.0f}};
  }
  {  // 1: drums, one layer per note.
    VoiceRec kick;
    // Each drum answers a single key, 1, 2 or 3, and the drum pattern below plays exactly those
    // notes.
    kick.keyLow = kick.keyHigh = 1;
    kick.envelope = {0, 10, 2, 0.0f, 1.0f, 0};
    kick.modulators = {EnvRec{0, 4, 1, 0.0f, 0.0f, 0}};
    OscRec pulse;
    pulse.waveform = 1, pulse.ratio = 1, pulse.transpose = -24;
    // Source 1 is the envelope just listed, with decay 4 and sustain 0, so the pitch starts high
    // and drops quickly.
    pulse.slots[2] = {1, 3.0f};
    kick.oscillators = {pulse};
    kick.effects = {};
    VoiceRec hat;
    hat.keyLow = hat.keyHigh = 2;
    hat.envelope = {0, 3, 1, 0.0f, 1.0f, 0};
    OscRec noise;
    noise.waveform = 5, noise.shape = 0.61f, noise.ratio = 16;
    hat.oscillators = {noise};
    hat.effects = {FilterRec{1, 0.6f, 0.5f, 0.5f, {}}};
    // Copied once the hat is complete, so its envelope and oscillator ratio of 16 carry over;
    // anything set on the hat after this point would not reach the snare.
    VoiceRec snare = hat;
    snare.keyLow = snare.keyHigh = 3;
    snare.oscillators[0].waveform = 4;
    snare.oscillators[0].shape = 0.02f;
    snare.effects = {FilterRec{2, 0.3f, 0.6f, 0.6f, {}}, DistRec{3.0f, 0.5f, 1}};
    s.instruments[1].layers = {{1, kick}, {1, hat}, {1, snare}};
    s.mixer[1] = {0.8f, 0.5f, {0.0f, 0.3f, 0.0f}};
  }
  {  // 2: pluck with FM and sync in a chain, ring-modulated.
    VoiceRec v;
    v.envelope = {0, 12, 3, 0.0f, 0.5f, 0};
    OscRec a;
    a.shape = 0.95f;
    OscRec b;
    // In ring mode the mix so far is multiplied by (1 - 0.5) + 0.5 times this oscillator, so half
    // of it passes untouched. Sync and FM take their input from the oscillator before.
    b.ratio = 3, b.fmAmount = 0.4f, b.sync = 1, b.mixMode = 1, b.mixAmount = 0.5f;
    OscRec c;
    c.waveform = 0, c.ratio = 1, c.mixAmount = 0.3f;
    v.oscillators = {a, b, c};
    v.effects = {FilterRec{3, 0.2f, 0.3f, 0.4f, {}}};
    s.instruments[2].layers = {{6, v}};
    s.mixer[2] = {0.5f, 0.7f, {0.3f, 0.3f, 0.2f}};
  }
  {  // 3: pulse lead with glide, vibrato and pulse-width movement.
    VoiceRec v;
    v.envelope = {4, 10, 6, 0.7f, 1.0f, 1};
    // The 7 in CtrlRec matches controllerA in the order of track 3, so the slides there reach this
    // voice as source 3.
    v.modulators = {LfoRec{0, 1, 0.0f, 16, 1, 0.0f, 24}, LfoRec{3, 1, 0.0f, 0, 0, 0.0f, 64},
                    CtrlRec{0.1f, 7}};
    OscRec p;
    p.waveform = 1, p.glide = 0.77f;
    p.slots[0] = {2, 0.3f};
    p.slots[2] = {1, 0.01f};
    p.slots[4] = {3, 0.5f};
    v.oscillators = {p};
    v.effects = {FilterRec{0, 0.15f, 0.8f, 0.3f, {{{3, 0.4f}, {0, 0.0f}, {0, 0.0f}}}}};
    s.instruments[3].layers = {{2, v}};
    s.instruments[3].insert = DistRec{2.0f, 0.6f, 2};
    s.mixer[3] = {0.6f, 0.5f, {0.4f, 0.2f, 0.0f}};
  }
  {  // 4: bright triangle two octaves up, hard-clipped insert.
    VoiceRec v;
    v.envelope = {0, 6, 2, 0.3f, 1.0f, 1};
    OscRec t;
    t.ratio = 8, t.shape = 0.3f;
    v.oscillators = {t};
    s.instruments[4].layers = {{3, v}};
    s.instruments[4].insert = DistRec{1.5f, 0.4f, 0};
    s.mixer[4] = {0.4f, 0.2f, {0.0f, 0.5f, 0.3f}};
  }
  {  // 5: pad of three detuned triangles through a band-pass.
    VoiceRec v;
    v.envelope = {30, 30, 20, 0.8f, 0.0f, 1};
    v.modulators = {LfoRec{5, 1, 0.5f, 8, 0, 0.0f, 40}};
    OscRec t1, t2, t3;
    t2.detune = 0.004f, t2.mixAmount = 0.5f;
    // Crossfades nest: the second oscillator makes it 0.5 and 0.5, then the third takes 0.33 and
    // leaves 0.67 * 0.5 = 0.335 for each of the others, so the three weigh about the same.
    t3.detune = -0.006f, t3.mixAmount = 0.33f;
    v.oscillators = {t1, t2, t3};
    v.effects = {FilterRec{2, 0.05f, 0.6f, 0.4f, {{{0, 0.1f}, {1, 0.1f}, {0, 0.0f}}}}};
    s.instruments[5].layers = {{4, v}};
    s.mixer[5] = {0.5f, 0.6f, {0.3f, 0.4f, 0.1f}};
  }
  s.buses[0].slots[2] = ChorusRec{0.05f, 0.3f, 0.5f, 0.2f, 0.6f, 0.1f, 0};
  s.buses[1].slots[0] = ChorusRec{};
  s.buses[1].slots[1] = DelayRec{12, 24, 0.4f, 0.5f, 6, 24, 0.4f, 0.5f, 0.8f};

  TestPatterns p;
  // At 8 ticks a row a 32-row pattern lasts 32 * 8 = 256 ticks, one order step; the 64-row
  // arpeggio is twice as long.
  p.speed = 8;
  // Transposes are bytes, so downward ones are written in two's complement: 0xFB is -5 and 0xF4 is
  // -12. Track 3 also sets its controller in a step that names no pattern.
  p.tracks = {
      {0, {{}, {.pattern = 1, .transpose = 0}, {.pattern = 1, .transpose = 5}, {.pattern = 1, .transpose = 0xFB}}},
      {1, {{.pattern = 2}, {}, {.pattern = 2}, {.pattern = 6}}},
      {2, {{.pattern = 3}, {.pattern = 3, .transpose = 7}, {}, {.pattern = 6}}},
      {3, {{}, {.pattern = 4, .controllerA = 7, .aStart = 0, .aEnd = 255}, {.controllerA = 7, .aStart = 128, .aEnd = 128}}},
      {4, {{.pattern = 5}, {}, {.pattern = 5, .transpose = 12}}},
      {5, {{.pattern = 5, .transpose = 0xF4}, {}, {}, {.pattern = 6}}},
  };
  PatternRec bass{1, 32, {}};
  for (int r = 0; r < 32; r += 4) bass.cells.push_back({r, cell(0, 36 + (r % 8), 180)});
  bass.cells.push_back({30, cell(0, 255)});
  PatternRec drums{2, 32, {}};
  // Rows 0, 8, 16 and 24 take key 1, odd rows key 2, and rows 4, 12, 20 and 28 key 3, each in a
  // column of its own.
  for (int r = 0; r < 32; ++r) {
    if (r % 8 == 0) drums.cells.push_back({r, cell(0, 1, 255)});
    if (r % 2 == 1) drums.cells.push_back({r, cell(1, 2, 120)});
    if (r % 8 == 4) drums.cells.push_back({r, cell(2, 3, 200)});
  }
  PatternRec arp{3, 64, {{0, cell(0, 0, 0, 255, 4)}}};
  // 7 and 12 share no factor, so the line visits all twelve notes from 48 to 59 before repeating:
  // 48, 55, 50, 57 and on. Column 0 is left to the command cell.
  for (int r = 0; r < 64; ++r) arp.cells.push_back({r, cell(1 + r % 2, 48 + (r * 7) % 12, 150)});
  PatternRec lead{4, 16, {{0, cell(0, 60, 220)}, {4, cell(0, 63, 220, 7, 30)}, {8, cell(0, 67, 220)},
                          {12, cell(0, 255)}}};
  PatternRec chords{5, 32, {{0, cell(0, 60, 160)}, {0, cell(1, 64, 160)}, {0, cell(2, 67, 160)},
                            {24, cell(0, 255)}, {24, cell(1, 255)}, {24, cell(2, 255)}}};
  PatternRec off{6, 1, {}};
  // Note 255 in all 16 columns, so whichever columns the earlier patterns used are covered; tracks
  // 1, 2 and 5 close with it.
  for (int l = 0; l < 16; ++l) off.cells.push_back({0, cell(l, 255)});
  p.patterns = {bass, drums, arp, lead, chords, off};
  return buildBlock(s, p);
}

std::vector<std::uint8_t> chainTestSong() {
  TestSynth s;
  {  // 0: a pulse, then a voice that starts with nothing of its own and
     // follows what the pulse left in the shared buffers.
    VoiceRec pulse;
    pulse.envelope = {0, 10, 4, 0.5f, 1.0f, 1};
    // Designated fields must come in the order OscRec declares them, here shape, ratio, waveform.
    pulse.oscillators = {OscRec{.shape = 0.3f, .ratio = 1, .waveform = 1}};
    VoiceRec open;
    OscRec none;
    none.waveform = 2;
    OscRec follower;
    follower.ratio = 3, follower.sync = 1, follower.fmAmount = 0.2f, follower.mixAmount = 0.6f;
    open.oscillators = {none, follower};
    open.effects = {FilterRec{3, 0.3f, 0.5f, 0.5f, {}}};
    // The pulse layer has to stay first: open would otherwise find something else in the buffers,
    // and its follower takes both sync and FM from there.
    s.instruments[0].layers = {{2, pulse}, {2, open}};
    s.mixer[0] = {0.6f, 0.3f, {0.2f, 0.0f, 0.0f}};
  }
  {  // 1: stepped noise beside FM triangles (one noise oscillator per
     // voice, and a voice of two), a modulated pulse that follows its
     // predecessor's wraps, and synced cycle noise.
    VoiceRec stepped;
    stepped.envelope = {0, 6, 2, 0.2f, 1.0f, 1};
    stepped.oscillators = {OscRec{.shape = 0.05f, .waveform = 4}};
    VoiceRec twice = stepped;
    twice.oscillators = {OscRec{.shape = 0.02f, .waveform = 4}, OscRec{.shape = 0.1f, .waveform = 4, .mixAmount = 0.5f}};
    VoiceRec fm;
    OscRec modulated;
    modulated.ratio = 1, modulated.fmAmount = 0.5f, modulated.mixAmount = 0.5f;
    fm.oscillators = {OscRec{}, modulated};
    VoiceRec pulses;
    OscRec followingPulse;
    followingPulse.waveform = 1, followingPulse.ratio = 3, followingPulse.fmAmount = 0.1f;
    pulses.oscillators = {OscRec{.waveform = 1}, followingPulse};
    VoiceRec noises;
    OscRec syncedNoise;
    syncedNoise.waveform = 5, syncedNoise.sync = 1, syncedNoise.shape = 0.4f, syncedNoise.mixMode = 1;
    noises.oscillators = {OscRec{.shape = 0.2f, .waveform = 5}, syncedNoise};
    // stepped is listed twice with other chains between, so its noise voices are not all
    // neighbours and the number of noise oscillators per voice varies along the list.
    s.instruments[1].layers = {{2, stepped}, {2, fm}, {1, twice}, {1, pulses}, {2, stepped}, {1, noises}};
    s.mixer[1] = {0.5f, 0.6f, {0.0f, 0.3f, 0.0f}};
  }
  {  // 2: ten sine voices, the second sine synced and ring-modulating,
     // through a sine shaper and a high-pass.
    VoiceRec v;
    v.envelope = {2, 20, 10, 0.6f, 1.0f, 1};
    OscRec ringSine;
    ringSine.waveform = 0, ringSine.sync = 1, ringSine.ratio = 5, ringSine.mixMode = 1, ringSine.mixAmount = 0.4f;
    v.oscillators = {OscRec{.ratio = 1, .waveform = 0}, ringSine};
    v.effects = {DistRec{2.5f, 0.8f, 2}, FilterRec{1, 0.05f, 0.4f, 0.5f, {}}};
    s.instruments[2].layers = {{10, v}};
    s.mixer[2] = {0.25f, 0.5f, {0.0f, 0.0f, 0.4f}};
  }
  {  // 3: no effects; an unknown waveform and an unknown mix mode leave
     // the mix as it was; a filter mode past the notch in another layer.
    VoiceRec bare;
    bare.envelope = {0, 8, 3, 0.4f, 1.0f, 1};
    OscRec unknown;
    unknown.waveform = 7;
    OscRec unmixed;
    unmixed.mixMode = 2;
    bare.oscillators = {OscRec{.shape = 0.7f}, unknown, unmixed};
    bare.effects = {};
    VoiceRec through = bare;
    through.oscillators = {OscRec{.shape = 0.2f, .ratio = 1}};
    through.effects = {FilterRec{5, 0.2f, 0.5f, 0.5f, {}}};
    s.instruments[3].layers = {{3, bare}, {3, through}};
    s.mixer[3] = {0.4f, 0.4f, {0.0f, 0.2f, 0.0f}};
  }
  {  // 4: a band-pass, a hard clip, a low-pass, then a soft shaper.
    VoiceRec v;
    v.envelope = {0, 12, 4, 0.3f, 0.5f, 1};
    v.oscillators = {OscRec{.shape = 0.9f, .ratio = 1}};
    v.effects = {FilterRec{2, 0.2f, 0.7f, 0.5f, {}}, DistRec{4.0f, 0.3f, 0}, FilterRec{0, 0.1f, 0.8f, 0.9f, {}},
                 DistRec{2.0f, 0.7f, 1}};
    s.instruments[4].layers = {{4, v}};
    s.mixer[4] = {0.5f, 0.7f, {0.3f, 0.0f, 0.0f}};
  }
  {  // 5: a gliding pulse whose step a fast Lfo swings below zero, so the
     // phase runs backwards through its corners, and whose shape sweeps.
    VoiceRec v;
    v.envelope = {1, 16, 6, 0.7f, 1.0f, 1};
    v.modulators = {LfoRec{1, 1, 0.0f, 0, 1, 0.0f, 6}, LfoRec{3, 1, 0.0f, 0, 1, 0.0f, 40}};
    OscRec p;
    p.waveform = 1, p.glide = 0.6f;
    // With an amount this large the Lfo outweighs the oscillator's own step; a vibrato-sized one,
    // such as the 0.01 in richTestSong, would not turn the phase round.
    p.slots[2] = {1, 1.6f};
    p.slots[0] = {2, 0.45f};
    OscRec t;
    t.ratio = 1, t.shape = 0.1f, t.mixAmount = 0.5f;
    t.slots[3] = {1, -1.3f};
    t.slots[1] = {2, 0.4f};
    v.oscillators = {p, t};
    s.instruments[5].layers = {{2, v}};
    s.mixer[5] = {0.5f, 0.5f, {0.2f, 0.3f, 0.0f}};
  }
  s.buses[0].slots[0] = ChorusRec{0.03f, 0.5f, 0.7f, 0.3f, 0.7f, 0.2f, 0};
  s.buses[1].slots[0] = ChorusRec{0.02f, 0.45f, 1.0f, 0.2f, -1.0f, 0.1f, 1};
  s.buses[2].slots[0] = DelayRec{8, 16, 0.4f, 0.5f, 4, 16, 0.4f, 0.5f, 0.0f};

  TestPatterns p;
  p.speed = 8;
  p.tracks = {
      {0, {{.pattern = 1}, {.pattern = 1, .transpose = 3}}},
      {1, {{.pattern = 2}, {.pattern = 2, .transpose = 2}}},
      {2, {{.pattern = 3}, {.pattern = 3, .transpose = 0xF9}}},
      {3, {{.pattern = 1, .transpose = 12}, {.pattern = 2}}},
      {4, {{}, {.pattern = 1, .transpose = 7}}},
      {5, {{.pattern = 4}, {.pattern = 4, .transpose = 5}}},
  };
  PatternRec melody{1, 32, {}};
  for (int r = 0; r < 32; r += 2) {
    // Rows go up in twos, so r % 4 / 2 alternates columns 0 and 1. Velocity peaks at 120 + 30 * 4
    // = 240, which still fits a byte.
    melody.cells.push_back({r, cell(r % 4 / 2, 40 + (r * 5) % 17, 120 + r * 4)});
  }
  melody.cells.push_back({28, cell(0, 255)});
  PatternRec kit{2, 32, {}};
  for (int r = 0; r < 32; r += 3) kit.cells.push_back({r, cell(r % 2, 30 + r, 220)});
  PatternRec chord{3, 32, {}};
  // Starts are spread over rows 0, 2 and 4 until ten columns hold a note, 36 to 81 in steps of 5.
  // The cells are not pushed in row order.
  for (int l = 0; l < 10; ++l) chord.cells.push_back({(l % 3) * 2, cell(l, 36 + 5 * l, 90 + 10 * l)});
  // Only even columns get a 255, so the five odd ones are still held when the others end.
  for (int l = 0; l < 10; l += 2) chord.cells.push_back({20, cell(l, 255)});
  PatternRec lead{4, 16, {{0, cell(0, 50, 200)}, {5, cell(0, 58, 200)}, {9, cell(0, 45, 200)}, {13, cell(0, 255)}}};
  p.patterns = {melody, kit, chord, lead};
  return buildBlock(s, p);
}

std::vector<std::uint8_t> laneTestSong() {
  TestSynth s;
  {  // 0: four layers, four voices each at most.
    VoiceRec plain;
    plain.envelope = {0, 12, 4, 0.5f, 1.0f, 1};
    plain.oscillators = {OscRec{.shape = 0.4f, .ratio = 1}};
    plain.effects = {FilterRec{0, 0.3f, 0.5f, 0.5f, {}}};

    VoiceRec three;
    three.envelope = {1, 16, 6, 0.6f, 1.0f, 1};
    three.modulators = {LfoRec{0, 1, 0.0f, 0, 1, 0.0f, 6}, EnvRec{0, 10, 2, 0.0f, 0.0f, 1}};
    OscRec sine;
    sine.waveform = 0, sine.ratio = 1, sine.fmAmount = 0.3f, sine.mixAmount = 0.5f;
    // Source 1 is the Lfo and source 2 the envelope listed above, so the FM depths of the sine and
    // the synced pulse move independently.
    sine.slots[4] = {1, 0.4f};
    OscRec synced;
    synced.waveform = 1, synced.ratio = 3, synced.sync = 1, synced.fmAmount = 0.2f, synced.mixMode = 1;
    synced.slots[5] = {2, 0.5f};
    three.oscillators = {OscRec{.ratio = 1}, sine, synced};
    three.effects = {DistRec{2.0f, 0.6f, 1}, FilterRec{1, 0.05f, 0.3f, 0.8f, {}}};

    VoiceRec pulses;
    pulses.envelope = {0, 8, 3, 0.4f, 1.0f, 1};
    pulses.modulators = {EnvRec{0, 6, 1, 0.2f, 0.0f, 1}};
    OscRec following;
    following.waveform = 1, following.ratio = 2, following.shape = 0.3f, following.mixAmount = 0.6f;
    following.slots[4] = {1, 0.35f};
    pulses.oscillators = {OscRec{.shape = 0.7f, .ratio = 1, .waveform = 1}, following};
    pulses.effects = {FilterRec{2, 0.2f, 0.6f, 0.5f, {}}, DistRec{3.0f, 0.4f, 0}};

    VoiceRec backwards;
    backwards.envelope = {0, 20, 4, 0.8f, 1.0f, 1};
    OscRec steep;
    steep.waveform = 0, steep.ratio = 1, steep.shape = 0.000001f, steep.mixAmount = 0.3f;
    // Source 0 is the voice's own amplitude envelope, so no modulator has to be listed; the
    // negative amount pulls the step down for as long as that envelope is up.
    steep.slots[3] = {0, -3.0f};
    backwards.oscillators = {OscRec{.shape = 0.3f, .ratio = 2}, steep};
    backwards.effects = {};

    // Chain lengths run 1, 3, 2, 2. Keep them unsorted, since that is what puts voices into lanes
    // out of their order. At most 4 + 4 + 4 + 2 = 14 voices sound.
    s.instruments[0].layers = {{4, plain}, {4, three}, {4, pulses}, {2, backwards}};
    s.mixer[0] = {0.3f, 0.4f, {0.2f, 0.0f, 0.0f}};
  }
  {  // 1: six frequency-modulated sines and a synced cycle noise.
    VoiceRec fm;
    fm.envelope = {1, 14, 5, 0.6f, 1.0f, 1};
    OscRec modulated;
    modulated.waveform = 0, modulated.ratio = 1, modulated.fmAmount = 0.5f, modulated.mixAmount = 1.0f;
    fm.oscillators = {OscRec{.ratio = 1}, modulated};
    fm.effects = {FilterRec{0, 0.5f, 0.2f, 0.9f, {}}};
    VoiceRec noise;
    noise.envelope = {0, 6, 2, 0.3f, 1.0f, 1};
    OscRec syncedNoise;
    syncedNoise.waveform = 5, syncedNoise.sync = 1, syncedNoise.fmAmount = 0.2f, syncedNoise.mixAmount = 0.5f;
    noise.oscillators = {OscRec{.ratio = 1}, syncedNoise};
    s.instruments[1].layers = {{6, fm}, {1, noise}};
    s.mixer[1] = {0.3f, 0.6f, {0.0f, 0.3f, 0.0f}};
  }
  {  // 2: a long chain, then a short one, then a voice that starts with
     // nothing of its own and follows what the short one left behind.
    VoiceRec longChain;
    longChain.envelope = {0, 10, 3, 0.5f, 1.0f, 1};
    longChain.oscillators = {OscRec{.ratio = 1}, OscRec{.ratio = 2, .mixAmount = 0.5f},
                             OscRec{.ratio = 3, .mixAmount = 0.3f}};
    VoiceRec shortChain = longChain;
    shortChain.oscillators = {OscRec{.shape = 0.2f, .ratio = 1, .waveform = 1}};
    VoiceRec open;
    // The three layers share one envelope, so they rise and fall together and the short chain is
    // sounding when open reads what it left.
    open.envelope = longChain.envelope;
    OscRec follower;
    follower.waveform = 0, follower.ratio = 2, follower.sync = 1, follower.fmAmount = 0.3f, follower.mixAmount = 0.7f;
    open.oscillators = {OscRec{.waveform = 2}, follower};
    s.instruments[2].layers = {{1, longChain}, {1, shortChain}, {1, open}};
    s.mixer[2] = {0.3f, 0.3f, {0.0f, 0.0f, 0.0f}};
  }
  {  // 3: stepped noise alone, then in a longer chain, which takes the
     // first lane while the synth-wide counter still goes by voices.
    VoiceRec alone;
    alone.envelope = {0, 6, 2, 0.3f, 1.0f, 1};
    alone.oscillators = {OscRec{.shape = 0.01f, .waveform = 4}};
    VoiceRec chained = alone;
    chained.oscillators = {OscRec{.shape = 0.03f, .waveform = 4}, OscRec{.ratio = 1, .mixAmount = 0.5f}};
    s.instruments[3].layers = {{1, alone}, {1, chained}};
    s.mixer[3] = {0.2f, 0.7f, {0.0f, 0.0f, 0.0f}};
  }
  s.buses[0].slots[0] = DelayRec{8, 16, 0.3f, 0.4f, 4, 16, 0.3f, 0.4f, 1.0f};

  TestPatterns p;
  p.speed = 8;
  p.tracks = {{0, {{.pattern = 1}, {.pattern = 1, .transpose = 5}}},
              {1, {{.pattern = 2}, {.pattern = 2, .transpose = 3}}},
              {2, {{.pattern = 3}, {.pattern = 3, .transpose = 2}}},
              {3, {{.pattern = 3, .transpose = 12}, {.pattern = 3}}}};
  PatternRec chords{1, 32, {}};
  for (int r = 0; r < 32; r += 8) {
    // Row 0 plays 40, 47, 54, 61; each later chord is 2 higher, as r grows by 8 and r / 4 by 2.
    for (int c = 0; c < 4; ++c) chords.cells.push_back({r, cell(c, 40 + 7 * c + r / 4, 160 + 20 * c)});
  }
  for (int c = 0; c < 4; ++c) chords.cells.push_back({28, cell(c, 255)});
  PatternRec sines{2, 32, {}};
  for (int r = 0; r < 32; r += 4) {
    // Even columns start on row r and odd ones a row later, so the six voices begin in two groups
    // of three.
    for (int c = 0; c < 6; ++c) sines.cells.push_back({r + c % 2, cell(c, 55 + 5 * c + r / 4, 140)});
  }
  PatternRec notes{3, 32, {}};
  for (int r = 0; r < 32; r += 4) notes.cells.push_back({r, cell(0, 45 + r % 12, 180)});
  p.patterns = {chords, sines, notes};
  return buildBlock(s, p);
}

std::vector<std::uint8_t> plainTestSong(std::uint8_t tempo) {
  TestSynth s;
  TestPatterns p;
  p.tempo = tempo;
  p.tracks = {{0, {{.pattern = 1}}}};
  // No 255 follows, so the pattern itself does not end the note. Speed and the synth keep their
  // defaults here.
  p.patterns = {{1, 64, {{0, cell(0, 60, 40)}}}};
  return buildBlock(s, p);
}
