// dump_status.h: exit statuses of ormel-dump.
#pragma once

constexpr int kExitSuccess = 0;
// Something that should exist did not (a catalogue name without texture).
constexpr int kExitFailure = 1;
// Wrong command line, or an output directory that cannot be used.
constexpr int kExitBadArgument = 2;
