// library_checksums.h: the reviewed library images, one checksum each.
//
// 64-bit FNV-1a of the 8-bit RGBA bytes of each library texture at its own
// size, row 0 first, in registration order (kLibraryTextureNames). Pinned
// after looking at what ormel-dump wrote: cloudy orange and blue
// textures, veined marbles, soft spots and rings, and flares with sixteen
// rays and a corona ring.
#pragma once

#include <cstdint>

#include "texture/texture_library.h"

namespace texture_test {

inline constexpr std::uint64_t kLibraryChecksums[kLibraryTextureCount] = {
    0x00952d7811c6b634ull,  // flare
    0x5b24e90dd6f8b091ull,  // wblflare
    0x1e9bd53f035e25f1ull,  // uvdistcloud
    0x3169048737e2dc70ull,  // mountaintex
    0x73c23e1d4f4bb886ull,  // bluecloud
    0x40ff5e037d1d3b20ull,  // circle
    0x40700f54019302a2ull,  // marble
    0x2ebfbed1d6e2fd2cull,  // phong
    0xb8ca012345ea8b80ull,  // moxmarble
    0xb86b9eb75962ddf0ull,  // moxphong
    0xeb1fab39072278f5ull,  // cTexture
    0xaa8fdc3c3a96240dull,  // blueflare
    0x00d9a8401973a3f8ull,  // metaphong
};

}  // namespace texture_test
