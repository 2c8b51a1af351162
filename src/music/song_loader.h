// song_loader.h: turns the binary song block into a synth and a song.
//
//     Synth synth;
//     SongLoad loaded = loadSong(synth, block, blockSize);
//     if (!loaded.song) fprintf(stderr, "%s\n", loaded.error);
//
// The block is two sections back to back. The synth section, "+SNT" to
// "-SNT", fills the given synth: 16 instrument records, the mixer (five
// floats per instrument: volume, pan, three sends) and 3 bus records. The
// pattern section, "VURT", makes the song: version, counts and timing,
// then the tracks and patterns that differ from empty ones. Every record
// is laid out in the `load` of its unit: Instrument, Voice, Envelope, Lfo,
// ControllerModulator, Oscillator, Filter, Distortion, EffectBus, Delay and
// Chorus. The pattern section is read in song_loader.cpp.
//
// A closing magic other than "-SNT" is reported in a "FUCK" box and
// loading goes on. A wrong pattern magic, a block that ends early, a float
// that is not a finite number, voices that would take more memory than
// the budget (music/synth_cost.h), or counts, type codes and indices the
// tables cannot hold give no song and the reason in `error`; the synth is
// then left part-loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "music/song.h"

class Synth;

struct SongLoad {
  std::unique_ptr<Song> song;  // none when the block could not be read
  std::string error;
  std::size_t synthBytes = 0;  // bytes of the synth section
  std::size_t totalBytes = 0;  // bytes consumed by both sections
};

SongLoad loadSong(Synth& synth, const std::uint8_t* block, std::size_t size);
