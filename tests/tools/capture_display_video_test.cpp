// ormel-capture where the Linux build alone can go: without any display
// (an offscreen context), videos through the installed ffmpeg (wine cannot
// hand a pipe to a Linux program, and Windows has no ffmpeg of Debian's),
// and Ctrl-C sent by the shell (the Windows smoke test sends it to
// ormel-capture.exe under wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "capture_run.h"
#include "platform/api/process.h"

namespace fs = std::filesystem;

// Without a display the offscreen context gives the very same files, from
// the first frame on (whose buffer nothing had written before), and the
// sanitizer build's leak check passes there too.
TEST(CaptureWithoutDisplay, GivesTheSameFilesFromTheFirstFrame) {
  const fs::path dir = workDir();
  ToolRun run = capture({"--fps", "5", "--size", "64x48", "--to", "0.6", dir / "display"});
  ASSERT_EQ(run.status, 0) << run.errors;
  run = capture({"--fps", "5", "--size", "64x48", "--to", "0.6", dir / "offscreen"}, "", true);
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto display = directoryContents(dir / "display");
  ASSERT_EQ(display.count(frameName(0)), 1u);
  EXPECT_TRUE(directoryContents(dir / "offscreen") == display);
}

// Videos through the installed ffmpeg: the stream counts, sizes and rates
// asked for, the sound as long as the pictures, the same bytes each time;
// without ffmpeg on the PATH the same capture becomes a PNG directory.
TEST(CaptureVideo, Mp4AndWebmHoldTheFramesAndTheSoundInStep) {
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path dir = workDir();
  struct Case {
    const char* name;
    const char* video;
    const char* audio;
    const char* rate;
  };
  const Case cases[] = {{"show.mp4", "h264", "aac", "44100"}, {"show.webm", "vp9", "opus", "48000"}};
  for (const Case& c : cases) {
    const fs::path out = dir / c.name;
    ToolRun run = capture({"--fps", "10", "--size", "64x48", "--from", "0.5", "--to", "1.5", out});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string first = readFile(out);
    run = capture({"--fps", "10", "--size", "64x48", "--from", "0.5", "--to", "1.5", out});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(readFile(out) == first) << c.name << " differs from one capture to the next";

    const std::string probe = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_name,width,height,nb_read_frames,sample_rate,channels,avg_frame_rate "
                              "-show_entries format=duration -of default=nw=1 '" + out.string() + "'";
    std::FILE* pipe = popen(probe.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<std::string, std::vector<std::string>> fields;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string entry(line);
      entry.erase(entry.find_last_not_of("\r\n") + 1);
      const std::size_t eq = entry.find('=');
      if (eq != std::string::npos) fields[entry.substr(0, eq)].push_back(entry.substr(eq + 1));
    }
    pclose(pipe);
    EXPECT_EQ(fields["codec_name"], (std::vector<std::string>{c.video, c.audio})) << c.name;
    EXPECT_EQ(fields["width"], (std::vector<std::string>{"64"}));
    EXPECT_EQ(fields["height"], (std::vector<std::string>{"48"}));
    EXPECT_EQ(fields["avg_frame_rate"].at(0), "10/1");
    EXPECT_EQ(fields["nb_read_frames"].at(0), "10") << c.name;
    EXPECT_EQ(fields["sample_rate"], (std::vector<std::string>{c.rate}));
    EXPECT_EQ(fields["channels"], (std::vector<std::string>{"2"}));
    ASSERT_EQ(fields["duration"].size(), 1u);
    EXPECT_NEAR(std::stod(fields["duration"][0]), 1.0, 0.03) << c.name;
  }
  EXPECT_EQ(names(dir), (std::vector<std::string>{"show.mp4", "show.webm"}));

  const ToolRun run = capture({"--fps", "5", "--size", "32x24", "--to", "1", dir / "plain.mp4"}, "/nonexistent");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("ffmpeg is not installed"), std::string::npos) << run.errors;
  EXPECT_EQ(names(dir / "plain").size(), 5u + 2u);
  EXPECT_EQ(wavSamples(dir / "plain" / "soundtrack.wav").size(), 44100u * 4);
}

// Names that ffmpeg would read as a protocol (a colon), an option (a
// leading dash, given after "--") or would split (spaces) are files like
// any other: each capture is written under exactly its name.
TEST(CaptureVideo, AnyOutputNameIsAFileForTheEncoder) {
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path dir = workDir();
  const std::vector<std::string> outputs = {"take1:final.mp4", "pipe:1.mp4", "-take.webm", "with two spaces.mp4"};
  for (const std::string& name : outputs) {
    SCOPED_TRACE(name);
    const ToolRun run = capture({"--fps", "5", "--size", "32x24", "--to", "0.4", "--", (dir / name).string()});
    EXPECT_EQ(run.status, 0) << run.errors;
  }
  std::vector<std::string> expected = outputs;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(dir), expected);
  const std::string probe = "ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "
                            "'file:" + (dir / "take1:final.mp4").string() + "'";
  std::FILE* pipe = popen(probe.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(line), "2\n");
}

// SIGINT (Ctrl-C) and SIGTERM in the middle of the show, to the capture's
// own process: status 130 or 143, a message, nothing left beside the
// output's name, and no encoder left running, even one that ignores both
// signals and takes nothing: it is killed after the grace period.
TEST(CaptureInterrupt, SignalsEndTheCaptureAndItsEncodersAndLeaveNothingBehind) {
  const fs::path root = workDir();
  const fs::path dir = root / "out", encoders = root / "encoders";
  fs::create_directories(dir);
  fs::create_directories(encoders);
  const fs::path stalled = encoders / "stalled-encoder";
  {
    std::ofstream script(stalled);
    script << "#!/bin/sh\ntrap '' INT TERM\necho $$ >> '" << (encoders / "pids").string() << "'\nexec sleep 600\n";
  }
  fs::permissions(stalled, fs::perms::owner_all);
  struct Case {
    const char* signal;
    int status;
    std::vector<std::string> options;
    const char* output;
    const char* ready;  // a shell condition: the capture is under way
  };
  const std::string bothEncoders = "[ \"$(wc -l < '" + (encoders / "pids").string() + "' 2>/dev/null)\" -ge 2 ]";
  const Case cases[] = {
      {"INT", 130, {}, "show", "ls -d \"$2\".capture-* >/dev/null 2>&1"},
      {"TERM", 143, {}, "show", "ls -d \"$2\".capture-* >/dev/null 2>&1"},
      {"INT", 130, {"--ffmpeg", stalled.string()}, "show.mp4", bothEncoders.c_str()},
      {"TERM", 143, {"--ffmpeg", stalled.string()}, "show.mp4", bothEncoders.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " " + c.output);
    fs::remove(encoders / "pids");
    std::string options;
    for (const std::string& o : c.options) options += " '" + o + "'";
    // The shell's $1 and $2: the tool and the output. A capture that does
    // not end is killed in the end (status 137), so that the case fails
    // instead of waiting for ever.
    const std::string script = "\"$1\" --quiet --fps 30 --size 64x48" + options + " \"$2\" & pid=$!; "
                               "while kill -0 $pid 2>/dev/null && ! " + c.ready + "; do sleep 0.05; done; "
                               "kill -" + c.signal + " $pid; i=0; "
                               "while kill -0 $pid 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
                               "kill -9 $pid 2>/dev/null; wait $pid";
    const ToolRun run = runTool("/bin/sh", {"-c", script, "sh", ORMEL_CAPTURE_PATH, (dir / c.output).string()});
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find("ormel-capture: interrupted; nothing was kept"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_empty(dir)) << names(dir).front();
    std::ifstream pids(encoders / "pids");
    for (int pid; pids >> pid;) EXPECT_FALSE(platform::processIsAlive(pid)) << "encoder " << pid << " still runs";
  }
}
