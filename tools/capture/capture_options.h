// capture_options.h: what ormel-capture is asked to record.
//
//     CaptureOptions options;
//     std::string error;
//     if (!parseCaptureOptions(argc, argv, &options, &error)) usage(error);
//
// Times are seconds on the show clock, which starts with the first frame.
// A frame n shows time n / fps; the capture keeps the frames whose time
// lies in [from, to) and the sound of the same span.
#pragma once

#include <string>
#include <vector>

enum class CaptureFormat { Mp4, Webm, Png };

// One number key held over a span of the show, as a viewer would press it.
struct HeldKey {
  int key;  // '1' .. '7'
  double from;
  double to;
};

struct CaptureOptions {
  std::string out;  // as given
  CaptureFormat format = CaptureFormat::Png;
  int framesPerSecond = 60;
  int width = 640;
  int height = 480;
  double from = 0.0;
  double to = -1.0;  // < 0: to the end of the show
  std::vector<double> frameTimes;  // --frames: only these, as PNG
  std::vector<HeldKey> keys;
  std::string ffmpeg;  // empty: "ffmpeg" on the PATH
  bool quiet = false;
  bool help = false;
};

constexpr int kMaxFramesPerSecond = 240;
constexpr int kMaxPictureSide = 8192;

bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, std::string* error);

// The usage text, one option a line.
const char* captureUsage();

// Frame numbers for times at a frame rate: the first frame at or after a
// time, and the frame on screen at a time.
long firstFrameAtOrAfter(double seconds, int framesPerSecond);
long frameShownAt(double seconds, int framesPerSecond);
