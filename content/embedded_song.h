// The soundtrack as one binary song block, compiled at build time from
// content/ormel.song by ormel-songc.
//
//   loadSong(synth, embeddedSongData());   // embeddedSongSize() bytes
#pragma once

#include <cstddef>

const unsigned char* embeddedSongData();
std::size_t embeddedSongSize();
