// capture_run.h: ormel-capture run as a user runs it, and readers of what
// it wrote, for the capture tests.
//
//     const fs::path dir = workDir();             // removed after the last case
//     ToolRun run = capture({"--fps", "5", "--to", "2", (dir / "out").string()});
//     EXPECT_EQ(wavSamples(dir / "out" / "soundtrack.wav").size(), 88200u * 4);
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_tool.h"

// Runs ormel-capture --quiet with the arguments; a non-empty path replaces
// PATH, and withoutDisplay hides the display as on a machine without one.
ToolRun capture(const std::vector<std::string>& args, const std::string& path = "", bool withoutDisplay = false);

std::string readFile(const std::filesystem::path& path);
// A fresh directory for the running test case.
std::filesystem::path workDir();
std::map<std::string, std::string> directoryContents(const std::filesystem::path& dir);
std::vector<std::string> names(const std::filesystem::path& dir);
// frames.txt: "frame time effect" lines after a header -> frame -> effect.
std::map<int, int> effectsByFrame(const std::filesystem::path& dir);
// The sample bytes of a 44.1 kHz 16-bit stereo WAV, after checking its header.
std::string wavSamples(const std::filesystem::path& path);
// The song's first frames as the synthesizer renders it offline.
std::string songStart(std::size_t frames);
std::string frameName(int frame);
