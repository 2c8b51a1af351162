// frame_at: the show's frames at chosen times, to compare across builds.
//
//     frame_at grab DIR T1 [T2 ...]      DIR/frame_T.rgb for each time T
//     frame_at compare A.rgb B.rgb        whether two grabs agree
//     frame_at compare A.png B.png        the same for two PNG pictures
//
// A grab runs the real show on the virtual backend at 640 x 480 and 30 fps
// (frame n shows n / 30 s) and writes each chosen frame as raw RGB bytes,
// top row first. Compare applies the tolerance of the golden pictures: a
// pixel differs noticeably when a channel is off by more than 48, at most
// 1 % of the pixels may, and the mean difference per channel must stay
// within 2.0. It prints the figures; status 0 when the frames agree.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/frame_grab.h"
#include "support/golden_image.h"

namespace {

constexpr int kFramesPerSecond = 30;
constexpr int kNoticeable = 48;
constexpr double kMaxDifferingShare = 0.01;
constexpr double kMaxMeanDifference = 2.0;

int usage() {
  std::fprintf(stderr, "usage: frame_at grab DIR T1 [T2 ...] | frame_at compare A.rgb|A.png B.rgb|B.png\n");
  return 2;
}

int grab(const std::string& dir, const std::vector<std::string>& times) {
  FrameGrabRequest request;
  request.framesPerSecond = kFramesPerSecond;
  for (const std::string& t : times)
    request.frames.push_back(static_cast<int>(std::lround(std::atof(t.c_str()) * kFramesPerSecond)));
  int status = 0;
  const std::vector<GrabbedFrame> frames = grabFrames(request, &status);
  if (status != 0 || frames.size() != times.size()) {
    std::fprintf(stderr, "frame_at: the show gave %zu of %zu frames (status %d)\n", frames.size(),
                 times.size(), status);
    return 1;
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string path = dir + "/frame_" + times[i] + ".rgb";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(frames[i].rgb.data()),
              static_cast<std::streamsize>(frames[i].rgb.size()));
    if (!out) {
      std::fprintf(stderr, "frame_at: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

// A grab's RGB bytes (its size unknown), or a PNG's pixels and size.
struct Picture {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
};

Picture picture(const std::string& path) {
  Picture p;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
    p.rgb = ormel_test::readPngRgb(path, &p.width, &p.height);
    return p;
  }
  std::ifstream in(path, std::ios::binary);
  p.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return p;
}

int compare(const char* a, const char* b) {
  const Picture pa = picture(a), pb = picture(b);
  const std::vector<unsigned char>& x = pa.rgb;
  const std::vector<unsigned char>& y = pb.rgb;
  if (x.empty() || x.size() != y.size() || x.size() % 3 != 0 || pa.width != pb.width || pa.height != pb.height) {
    std::printf("the pictures differ in size (%zu, %zu bytes)\n", x.size(), y.size());
    return 1;
  }
  long total = 0, differing = 0, identical = 0;
  int largest = 0;
  for (std::size_t p = 0; p < x.size(); p += 3) {
    bool noticeable = false, same = true;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(x[p + c]) - int(y[p + c]));
      total += d;
      largest = std::max(largest, d);
      noticeable = noticeable || d > kNoticeable;
      same = same && d == 0;
    }
    differing += noticeable;
    identical += same;
  }
  const double pixels = static_cast<double>(x.size() / 3);
  const double mean = static_cast<double>(total) / static_cast<double>(x.size());
  const double share = static_cast<double>(differing) / pixels;
  std::printf("identical pixels %.2f %%, noticeably different %.3f %%, mean difference %.3f, largest %d\n",
              100.0 * static_cast<double>(identical) / pixels, 100.0 * share, mean, largest);
  return mean <= kMaxMeanDifference && share <= kMaxDifferingShare ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "grab" && argc >= 4) return grab(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (mode == "compare" && argc == 4) return compare(argv[2], argv[3]);
  return usage();
}
