// debug_output.h: the channel for debug strings.
//
// The synthesizer reports its render load here ("synth: %f"). Nothing is
// printed by default; a test, the benchmark or a tool attaches a sink to
// collect the lines. The sink is called on whichever thread writes. Every
// line also goes to the system's own channel where something reads it: a
// browser page's console when the page asks (?debug=1). On Windows the
// show itself attaches the system's debug strings (OutputDebugStringA,
// which a debugger or a debug monitor shows) as its sink, so that offline
// renders (the tools) do not pay for lines nobody asked for.
//
//     platform::setDebugSink([](const char* s) { std::fputs(s, stderr); });
//     platform::debugOutput("synth: 0.010000");
//     platform::setDebugSink(nullptr);
#pragma once

namespace platform {

using DebugSink = void (*)(const char* text);

// Replaces the sink (nullptr silences the channel again).
void setDebugSink(DebugSink sink);
void debugOutput(const char* text);
// Whether a sink is attached or the system's channel is read, so
// that a writer can skip formatting lines nobody reads.
bool debugOutputShown();

}  // namespace platform
