// clock.h: the high-resolution counter behind the frame clock.
//
//     double seconds = double(platform::counter() - origin) /
//                      double(platform::counterFrequency());
#pragma once

#include <cstdint>

namespace platform {

std::uint64_t counter();
// Counts per second; constant for the life of the process.
std::uint64_t counterFrequency();

}  // namespace platform
