// ormel-capture run as a user runs it: real show on a hidden window, real
// files. Short spans at low frame rates and small pictures keep each run
// to about a second. These cases run on every desktop build (under wine
// for Windows); capture_display_video_test.cpp has the Linux ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "capture_run.h"

namespace fs = std::filesystem;

// Two seconds at 5 fps: exactly 10 frames and 88,200 sound frames, the
// sound being the song from its first sample; a second capture under the
// same name replaces the first with identical bytes; a later span cut out
// of the same show gives the very same frames and sound.
TEST(CaptureSpan, FramesAndSoundAreExactRepeatableAndCutFromTheOneShow) {
  const fs::path dir = workDir();
  const fs::path whole = dir / "whole";
  ToolRun run = capture({"--fps", "5", "--size", "64x48", "--to", "2", whole.string()});
  ASSERT_EQ(run.status, 0) << run.errors;

  std::vector<std::string> expected = {"frames.txt", "soundtrack.wav"};
  for (int f = 0; f < 10; ++f) expected.push_back(frameName(f));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(whole), expected);
  const std::string sound = wavSamples(whole / "soundtrack.wav");
  EXPECT_EQ(sound.size(), 88200u * 4);
  EXPECT_TRUE(sound == songStart(88200)) << "the soundtrack is not the song as rendered";
  EXPECT_EQ(readFile(whole / "frames.txt").substr(0, 45), "frame time effect\n0 0.000000 -1\n1 0.200000 0\n");

  const auto first = directoryContents(whole);
  run = capture({"--fps", "5", "--size", "64x48", "--to", "2", whole.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(directoryContents(whole) == first) << "a second capture differs";
  EXPECT_NE(first.at(frameName(1)), first.at(frameName(9))) << "the show does not move";

  const fs::path later = dir / "later";
  run = capture({"--fps", "5", "--size", "64x48", "--from", "1", "--to", "2", later.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(names(later).size(), 5u + 2u);
  for (int f = 5; f < 10; ++f) EXPECT_TRUE(readFile(later / frameName(f)) == first.at(frameName(f))) << f;
  EXPECT_TRUE(wavSamples(later / "soundtrack.wav") == sound.substr(44100 * 4)) << "the later sound is not the second half";

  // A span that ends in the song's second order step: the music rendered
  // for a short capture still reaches past its end.
  const fs::path second = dir / "second";
  run = capture({"--fps", "5", "--size", "16x12", "--from", "3", "--to", "4", second.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(wavSamples(second / "soundtrack.wav") == songStart(4 * 44100).substr(3 * 44100 * 4))
      << "the sound of a span across an order step is not the song";
}

// The whole show at 2 fps: each effect first appears on the frame after
// the one at whose end its order step is heard, the music clock being the
// pre-rendered song played one frame's worth of sound per frame with a
// second's lead; the show ends once step 32 is heard (frame 245, 122.5 s),
// with the sound of exactly as many frames.
TEST(CaptureTimeline, EffectsSwitchOnTheFramesTheMusicPositionGives) {
  const fs::path out = workDir() / "show";
  const ToolRun run = capture({"--fps", "2", "--size", "32x24", out.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::map<int, int> effects = effectsByFrame(out);
  ASSERT_EQ(effects.size(), 246u);
  EXPECT_EQ(effects.rbegin()->first, 245);

  std::map<int, int> firstFrameOf;  // effect -> frame
  for (const auto& [frame, effect] : effects)
    if (!firstFrameOf.count(effect)) firstFrameOf[effect] = frame;
  const std::map<int, int> expected = {{-1, 0}, {0, 1}, {1, 31}, {3, 62}, {2, 93}, {4, 108}, {5, 169}, {6, 185}};
  EXPECT_EQ(firstFrameOf, expected);
  int switches = 0;  // each effect comes once, in one run of frames
  for (auto it = std::next(effects.begin()); it != effects.end(); ++it) switches += it->second != std::prev(it)->second;
  EXPECT_EQ(switches, 7);
  EXPECT_EQ(wavSamples(out / "soundtrack.wav").size(), 246u * 22050 * 4);
}

// Held number keys select as the viewer's keys do: while held, the key's
// effect (the highest of several); after release the timeline takes over
// again at its next listed position: at once while step 0 is heard, only
// at step 8 when released during step 5.
TEST(CaptureKeys, ScriptedKeysSelectEffectsAsHeldNumberKeysDo) {
  const fs::path out = workDir() / "keys";
  const ToolRun run = capture({"--fps", "5", "--size", "32x24", "--to", "32", "--keys",
                               "7:0.4-0.8,2:1-2,5:1.4-1.6,7:20-21", out.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::map<int, int> effects = effectsByFrame(out);
  ASSERT_EQ(effects.size(), 160u);
  struct Span {
    int first, last, effect;
  };
  const Span spans[] = {{0, 0, -1},  {1, 1, 0},    {2, 3, 6},      {4, 4, 0},       {5, 6, 1},    {7, 7, 4},
                        {8, 9, 1},   {10, 76, 0},  {77, 99, 1},    {100, 153, 6},   {154, 159, 3}};
  for (const Span& span : spans)
    for (int f = span.first; f <= span.last; ++f) EXPECT_EQ(effects.at(f), span.effect) << "frame " << f;
}

// --frames writes the frames shown at the given times and nothing else.
TEST(CaptureFrames, ChosenTimesGiveThoseFramesOnly) {
  const fs::path dir = workDir();
  const ToolRun run = capture({"--fps", "10", "--size", "32x24", "--frames", "1.25,0.3,16", (dir / "chosen").string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(names(dir / "chosen"),
            (std::vector<std::string>{frameName(3), frameName(12), frameName(160), "frames.txt"}));
  EXPECT_EQ(effectsByFrame(dir / "chosen"), (std::map<int, int>{{3, 0}, {12, 0}, {160, 1}}));
}

// Every wrong option ends with status 2 and a message naming it, at once;
// nothing is written.
TEST(CaptureOptions, WrongOptionsExitWithTwoAndAMessage) {
  const fs::path dir = workDir();
  const std::string out = (dir / "out").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no output given"},
      {{"--speed", "2", out}, "unknown option --speed"},
      {{out, "--fps"}, "--fps needs a value"},
      {{"--fps", "0", out}, "--fps needs a whole number from 1 to 240, not '0'"},
      {{"--fps", "30.5", out}, "--fps needs a whole number"},
      {{"--size", "640", out}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "0x480", out}, "--size needs WIDTHxHEIGHT"},
      {{"--from", "-1", out}, "--from needs seconds, not '-1'"},
      {{"--to", "nan", out}, "--to needs seconds"},
      {{"--from", "3", "--to", "2", out}, "--to must leave at least one frame after --from"},
      {{"--fps", "2", "--from", "1.1", "--to", "1.4", out}, "--to must leave at least one frame"},
      {{"--keys", "8:1-2", out}, "--keys needs KEY:FROM-TO"},
      {{"--keys", "7:2-1", out}, "--keys needs KEY:FROM-TO"},
      {{"--keys", "7:1", out}, "--keys needs KEY:FROM-TO"},
      {{"--frames", "1,x", out}, "--frames needs times in seconds, not 'x'"},
      {{"--frames", "1", out + ".mp4"}, "--frames writes PNG files"},
      {{"--frames", "1", "--to", "3", out}, "--frames cannot be combined"},
      {{"--size", "641x480", out + ".mp4"}, "a video needs an even width and height"},
      {{out, out + "2"}, "one output only"},
      // Plain decimal numbers only, each option once.
      {{"--to", "0x10", out}, "--to needs seconds, not '0x10'"},
      {{"--from", "1e1", out}, "--from needs seconds, not '1e1'"},
      {{"--to", "+2", out}, "--to needs seconds, not '+2'"},
      {{"--fps", " 5", out}, "--fps needs a whole number from 1 to 240, not ' 5'"},
      {{"--size", " 64x48", out}, "--size needs WIDTHxHEIGHT, each 1 to 8192, not ' 64x48'"},
      {{"--size", "64x+48", out}, "--size needs WIDTHxHEIGHT"},
      {{"--fps", "5", "--fps", "6", out}, "--fps given twice"},
      {{"--keys", "1:0-1", "--keys", "2:0-1", out}, "--keys given twice"},
      {{"--quiet", "--quiet", out}, "--quiet given twice"},
      {{"--ffmpeg", "", out}, "--ffmpeg needs a value, not an empty one"},
      {{"-x.mp4"}, "unknown option -x.mp4"},
      // Times the show never reaches, refused before it runs.
      {{"--from", "200", out}, "--from 200 is past the end of the show, which ends at "},
      {{"--frames", "1,500", out}, "--frames 500 is past the end of the show"},
  };
  for (const Case& c : cases) {
    const ToolRun run = capture(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_NE(run.errors.find(std::string("ormel-capture: ") + c.message), std::string::npos)
        << shown << "\n" << run.errors;
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// Failures found before or after the show: status 1, a message, the final
// name untouched and no working files left beside it.
TEST(CaptureFailures, UnwritableOutputAndFailingFfmpegLeaveNothingBehind) {
  const fs::path dir = workDir();
  {
    std::ofstream(dir / "plain") << "x";
  }
  fs::create_directory(dir / "notes");
  {
    std::ofstream(dir / "notes" / "todo.txt") << "keep me";
  }
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{(dir / "missing" / "show.mp4").string()}, "cannot write the output"},
      {{(dir / "plain" / "frames").string()}, "cannot write the output"},
      {{(dir / "plain").string()}, "exists and is not a directory"},
      {{(dir / "notes").string()}, "holds other files than a capture's"},
      {{"--ffmpeg", ORMEL_PROCESS_CHILD_PATH, (dir / "show.mp4").string()}, "ffmpeg stopped taking frames"},
      {{"--ffmpeg", (dir / "no-ffmpeg").string(), (dir / "show.webm").string()}, "cannot be run"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--fps", "5", "--size", "32x24", "--to", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = capture(args);
    EXPECT_EQ(run.status, 1) << c.args.back();
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(names(dir), (std::vector<std::string>{"notes", "plain"})) << c.args.back();
  }
  EXPECT_EQ(readFile(dir / "plain"), "x");
  EXPECT_EQ(names(dir / "notes"), (std::vector<std::string>{"todo.txt"}));
}

