// The capture's frames written on worker threads: what reaches the files
// and the encoder, and what a failing write does to the capture.
#include "frame_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "capture_output.h"
#include "png_file.h"
#include "run_tool.h"
#include "support/golden_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 40;
constexpr int kHeight = 30;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture that differs from frame to frame and along every row.
GrabbedFrame picture(int frame) {
  GrabbedFrame f;
  f.frame = frame;
  f.width = kWidth;
  f.height = kHeight;
  f.rgb.resize(kWidth * kHeight * 3);
  for (std::size_t i = 0; i < f.rgb.size(); ++i) f.rgb[i] = static_cast<unsigned char>((i * 7 + frame * 31) % 251);
  return f;
}

FrameWriter::Write pngFilesIn(const fs::path& dir) {
  return [dir](const FrameWriter::Frame& f, std::string* why) {
    return writePngRgb((dir / CaptureOutput::frameName(f.frame)).string(), f.width, f.height, f.rgb.data(), why,
                       PngEncoding::Fast);
  };
}

}  // namespace

// Far more frames than slots, so submit must wait for the workers: every
// file holds its own frame's pixels, and is byte for byte what one thread
// writing the frames in order makes, however many workers shared them.
TEST(FrameWriter, EveryFrameReachesItsFileAsOneThreadWouldWriteIt) {
  constexpr int kFrames = 40;
  const ScratchFolder scratch;
  const fs::path serial = scratch.path;
  for (int f = 0; f < kFrames; ++f) {
    std::string why;
    ASSERT_TRUE(writePngRgb((serial / CaptureOutput::frameName(f)).string(), kWidth, kHeight, picture(f).rgb.data(),
                            &why, PngEncoding::Fast))
        << why;
  }
  for (const int workers : {1, 3, 8}) {
    SCOPED_TRACE(workers);
    const ScratchFolder written;
    const fs::path& dir = written.path;
    FrameWriter writer(workers, 0, pngFilesIn(dir));
    for (int f = 0; f < kFrames; ++f) ASSERT_TRUE(writer.submit(picture(f)));
    std::string why;
    ASSERT_TRUE(writer.finish(&why)) << why;
    for (int f = 0; f < kFrames; ++f) {
      const std::string name = CaptureOutput::frameName(f);
      ASSERT_TRUE(readFile(dir / name) == readFile(serial / name)) << name;
      int w = 0, h = 0;
      EXPECT_TRUE(ormel_test::readPngRgb((dir / name).string(), &w, &h) == picture(f).rgb) << name;
      EXPECT_EQ(w, kWidth);
      EXPECT_EQ(h, kHeight);
    }
  }
}

// A directory that is not there: the frames cannot be written, submit
// soon says so (which ends the show), and finish gives the reason.
TEST(FrameWriter, AFailedWriteStopsTheFramesAndIsReported) {
  const ScratchFolder scratch;
  const fs::path missing = scratch.path / "gone";
  FrameWriter writer(2, 0, pngFilesIn(missing));
  int taken = 0;
  while (taken < 100 && writer.submit(picture(taken))) ++taken;
  EXPECT_LT(taken, 100) << "submit kept taking frames after writes failed";
  std::string why;
  EXPECT_FALSE(writer.finish(&why));
  EXPECT_NE(why.find(missing.string()), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(missing));
}

// A video pipe: one worker hands the frames on in the order they came,
// each whole, however far it falls behind the show; a write that fails
// half-way ends the capture with the writer's reason.
TEST(FrameWriter, OneWorkerKeepsTheOrderAndStopsAtTheFirstFailure) {
  for (const int failAt : {-1, 13}) {
    SCOPED_TRACE(failAt);
    std::vector<GrabbedFrame> received;
    FrameWriter writer(1, 4, [&](const FrameWriter::Frame& f, std::string* why) {
      if (f.frame == failAt) {
        *why = "encoder gone";
        return false;
      }
      received.push_back({f.frame, 0, f.width, f.height, f.rgb});
      return true;
    });
    int taken = 0;
    while (taken < 60 && writer.submit(picture(taken))) ++taken;
    std::string why;
    const bool finished = writer.finish(&why);
    EXPECT_EQ(finished, failAt < 0) << why;
    if (failAt >= 0) {
      EXPECT_EQ(why, "encoder gone");
      EXPECT_LT(taken, 60);
    }
    ASSERT_EQ(received.size(), static_cast<std::size_t>(failAt < 0 ? 60 : failAt));
    for (std::size_t i = 0; i < received.size(); ++i) {
      EXPECT_EQ(received[i].frame, static_cast<int>(i));
      EXPECT_TRUE(received[i].rgb == picture(static_cast<int>(i)).rgb) << i;
    }
  }
}
