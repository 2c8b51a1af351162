// ormel-capture run as a user runs it: real show on a hidden window, real
// files, real ffmpeg. Short spans at low frame rates and small pictures
// keep each run to about a second.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "embedded_song.h"
#include "music/song_renderer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string errors;  // standard error
};

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Runs ormel-capture with the arguments; a non-empty path replaces PATH,
// and withoutDisplay hides the display as on a machine without one.
ToolRun capture(const std::vector<std::string>& args, const std::string& path = "", bool withoutDisplay = false) {
  const fs::path log = fs::path(testing::TempDir()) / ("capture-" + std::to_string(getpid()) + ".log");
  std::vector<std::string> argStore = {ORMEL_CAPTURE_PATH, "--quiet"};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    if (!path.empty() && startsWith(*e, "PATH=")) continue;
    if (withoutDisplay && (startsWith(*e, "DISPLAY=") || startsWith(*e, "WAYLAND_DISPLAY="))) continue;
    envStore.push_back(*e);
  }
  if (!path.empty()) envStore.push_back("PATH=" + path);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  ToolRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(log);
  run.errors.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(log);
  return run;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The directories the test cases made, removed after the last of them.
class WorkDirs : public testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    for (const fs::path& dir : made) fs::remove_all(dir, ignored);
  }
  std::vector<fs::path> made;
};
WorkDirs* const gWorkDirs = static_cast<WorkDirs*>(testing::AddGlobalTestEnvironment(new WorkDirs));

// A fresh directory for one test case.
fs::path workDir() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::path(testing::TempDir()) / ("capture_" + std::string(info->name()) + "_" +
                                                       std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  gWorkDirs->made.push_back(dir);
  return dir;
}

std::map<std::string, std::string> directoryContents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename()] = readFile(entry.path());
  return files;
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename());
  std::sort(all.begin(), all.end());
  return all;
}

// frames.txt: "frame time effect" lines after a header -> frame -> effect.
std::map<int, int> effectsByFrame(const fs::path& dir) {
  std::istringstream in(readFile(dir / "frames.txt"));
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "frame time effect");
  std::map<int, int> effects;
  int frame = 0, effect = 0;
  double time = 0.0;
  while (in >> frame >> time >> effect) effects[frame] = effect;
  return effects;
}

std::uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
         static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

// The sample bytes of a 44.1 kHz 16-bit stereo WAV, after checking its header.
std::string wavSamples(const fs::path& path) {
  const std::string wav = readFile(path);
  EXPECT_GE(wav.size(), 44u);
  if (wav.size() < 44) return {};
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le16(wav, 20), 1);  // PCM
  EXPECT_EQ(le16(wav, 22), 2);
  EXPECT_EQ(le32(wav, 24), 44100u);
  EXPECT_EQ(le16(wav, 34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  return wav.substr(44);
}

// The song's first frames as the synthesizer renders it offline, on a
// thread of its own as the music always runs.
std::string songStart(std::size_t frames) {
  std::string bytes;
  std::thread renderer([&] {
    SongRenderer song(embeddedSongData(), embeddedSongSize());
    std::vector<std::int16_t> pcm(2 * static_cast<std::size_t>(song.samplesPerTick()));
    while (bytes.size() < frames * 4) {
      const int n = song.renderTick(pcm.data());
      for (int i = 0; i < 2 * n; ++i) {
        bytes += static_cast<char>(pcm[i] & 0xFF);
        bytes += static_cast<char>((pcm[i] >> 8) & 0xFF);
      }
    }
  });
  renderer.join();
  return bytes.substr(0, frames * 4);
}

std::string frameName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", frame);
  return name;
}

}  // namespace

// Two seconds at 5 fps: exactly 10 frames and 88,200 sound frames, the
// sound being the song from its first sample; a second capture under the
// same name replaces the first with identical bytes; a later span cut out
// of the same show gives the very same frames and sound.
TEST(CaptureSpan, FramesAndSoundAreExactRepeatableAndCutFromTheOneShow) {
  const fs::path dir = workDir();
  const fs::path whole = dir / "whole";
  ToolRun run = capture({"--fps", "5", "--size", "64x48", "--to", "2", whole});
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
  run = capture({"--fps", "5", "--size", "64x48", "--to", "2", whole});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(directoryContents(whole) == first) << "a second capture differs";
  EXPECT_NE(first.at(frameName(1)), first.at(frameName(9))) << "the show does not move";

  const fs::path later = dir / "later";
  run = capture({"--fps", "5", "--size", "64x48", "--from", "1", "--to", "2", later});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(names(later).size(), 5u + 2u);
  for (int f = 5; f < 10; ++f) EXPECT_TRUE(readFile(later / frameName(f)) == first.at(frameName(f))) << f;
  EXPECT_TRUE(wavSamples(later / "soundtrack.wav") == sound.substr(44100 * 4)) << "the later sound is not the second half";

  // A span that ends in the song's second order step: the music rendered
  // for a short capture still reaches past its end.
  const fs::path second = dir / "second";
  run = capture({"--fps", "5", "--size", "16x12", "--from", "3", "--to", "4", second});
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
  const ToolRun run = capture({"--fps", "2", "--size", "32x24", out});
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
                               "7:0.4-0.8,2:1-2,5:1.4-1.6,7:20-21", out});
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

// --frames writes the frames shown at the given times and nothing else.
TEST(CaptureFrames, ChosenTimesGiveThoseFramesOnly) {
  const fs::path dir = workDir();
  const ToolRun run = capture({"--fps", "10", "--size", "32x24", "--frames", "1.25,0.3,16", dir / "chosen"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(names(dir / "chosen"),
            (std::vector<std::string>{frameName(3), frameName(12), frameName(160), "frames.txt"}));
  EXPECT_EQ(effectsByFrame(dir / "chosen"), (std::map<int, int>{{3, 0}, {12, 0}, {160, 1}}));
}

// Every wrong option ends with status 2 and a message naming it; nothing
// is written.
TEST(CaptureOptions, WrongOptionsExitWithTwoAndAMessage) {
  const fs::path dir = workDir();
  const std::string out = dir / "out";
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
      {{"--ffmpeg", "/bin/false", (dir / "show.mp4").string()}, "ffmpeg stopped taking frames"},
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
