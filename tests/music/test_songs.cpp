#include "music/test_songs.h"

#include "music/song_block_builder.h"

namespace {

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
    v.modulators = {EnvRec{0, 30, 4, 0.1f, 0.0f, 1}, LfoRec{4, 1, 0.0f, 0, 1, 0.0f, 8}};
    OscRec upper;
    upper.ratio = 4, upper.detune = 0.01f, upper.mixAmount = 0.5f;
    v.oscillators = {OscRec{}, upper};
    v.effects = {FilterRec{0, 0.05f, 0.7f, 0.5f, {{{1, 0.3f}, {2, 0.02f}, {0, 0.0f}}}}};
    s.instruments[0].layers = {{4, v}};
    s.mixer[0] = {0.7f, 0.4f, {0.2f, 0.0f, 0.0f}};
  }
  {  // 1: drums, one layer per note.
    VoiceRec kick;
    kick.keyLow = kick.keyHigh = 1;
    kick.envelope = {0, 10, 2, 0.0f, 1.0f, 0};
    kick.modulators = {EnvRec{0, 4, 1, 0.0f, 0.0f, 0}};
    OscRec pulse;
    pulse.waveform = 1, pulse.ratio = 1, pulse.transpose = -24;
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
  p.speed = 8;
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
  for (int r = 0; r < 32; ++r) {
    if (r % 8 == 0) drums.cells.push_back({r, cell(0, 1, 255)});
    if (r % 2 == 1) drums.cells.push_back({r, cell(1, 2, 120)});
    if (r % 8 == 4) drums.cells.push_back({r, cell(2, 3, 200)});
  }
  PatternRec arp{3, 64, {{0, cell(0, 0, 0, 255, 4)}}};
  for (int r = 0; r < 64; ++r) arp.cells.push_back({r, cell(1 + r % 2, 48 + (r * 7) % 12, 150)});
  PatternRec lead{4, 16, {{0, cell(0, 60, 220)}, {4, cell(0, 63, 220, 7, 30)}, {8, cell(0, 67, 220)},
                          {12, cell(0, 255)}}};
  PatternRec chords{5, 32, {{0, cell(0, 60, 160)}, {0, cell(1, 64, 160)}, {0, cell(2, 67, 160)},
                            {24, cell(0, 255)}, {24, cell(1, 255)}, {24, cell(2, 255)}}};
  PatternRec off{6, 1, {}};
  for (int l = 0; l < 16; ++l) off.cells.push_back({0, cell(l, 255)});
  p.patterns = {bass, drums, arp, lead, chords, off};
  return buildBlock(s, p);
}

std::vector<std::uint8_t> plainTestSong(std::uint8_t tempo) {
  TestSynth s;
  TestPatterns p;
  p.tempo = tempo;
  p.tracks = {{0, {{.pattern = 1}}}};
  p.patterns = {{1, 64, {{0, cell(0, 60, 40)}}}};
  return buildBlock(s, p);
}
