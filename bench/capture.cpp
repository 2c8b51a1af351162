// The capture tool as a user runs it, in a fresh process: a fixed 10 s span
// of the show at 640 x 480 and 60 fps, each of the seven effects held by
// its number key in turn, recorded to PNG frames and, where ffmpeg is
// installed, to an mp4. The rate is the span's frames over the whole run
// of the tool (start-up, the music's pre-render and the writing included).
// The recordings go to a temporary directory that is removed afterwards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench.h"
#include "child_run.h"

namespace {

constexpr int kSpanSeconds = 10;
constexpr int kFramesPerSecond = 60;
constexpr const char* kKeys = "1:0-1.4,2:1.4-2.8,3:2.8-4.2,4:4.2-5.6,5:5.6-7,6:7-8.4,7:8.4-10";

bool ffmpegInstalled() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon - start);
    if (!dir.empty() && access((dir + "/ffmpeg").c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

void timeCapture(const std::string& out, const char* name, BenchOutput& out_) {
  ChildRun run = runChild(siblingProgram("ormel-capture"),
                          {out, "--to", std::to_string(kSpanSeconds), "--keys", kKeys, "--quiet"},
                          {"SDL_AUDIODRIVER=dummy"}, out_, true);
  if (!run.ok) {
    out_.line((std::string(name) + "_failed_status").c_str(), run.status, "status");
    return;
  }
  out_.line(name, kSpanSeconds * kFramesPerSecond / run.seconds, "frames/s");
}

}  // namespace

ORMEL_BENCH(capture) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "ormel-bench-capture-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    out.line("capture_failed_status", 1, "status");
    return;
  }
  const fs::path dir = pattern;
  timeCapture((dir / "frames").string(), "capture_png_fps", out);
  if (ffmpegInstalled()) timeCapture((dir / "show.mp4").string(), "capture_mp4_fps", out);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
