// frame_writer.h: a capture's frames, written on worker threads while the
// show goes on drawing.
//
//     FrameWriter writer(FrameWriter::pngWorkers(), 0, [&](const FrameWriter::Frame& f, std::string* why) {
//       return writePngRgb(nameOf(f.frame), f.width, f.height, f.rgb.data(), why, PngEncoding::Fast);
//     });
//     request.onFrame = [&](const GrabbedFrame& f) { return writer.submit(f); };
//     ... grabFrames(request) ...
//     if (!writer.finish(&why)) fail(why);
//
// submit copies the picture into a free slot and returns at once; it waits
// only while every slot holds a frame not yet written. Workers take the
// oldest frame first, so with one worker the frames are written in the
// order they were submitted (a video pipe); with several, each write must
// stand alone (one file per frame). After the first failed write submit
// returns false (the capture stops) and finish reports that failure.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/frame_grab.h"

class FrameWriter {
 public:
  struct Frame {
    int frame = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3 bytes, top row first
  };
  // False, with the reason, when the frame could not be written.
  using Write = std::function<bool(const Frame& frame, std::string* error)>;

  // workers: 1 to 8; slots: the frames held at once, 0 for two per worker.
  FrameWriter(int workers, int slots, Write write);
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;
  ~FrameWriter();

  bool submit(const GrabbedFrame& frame);
  // Waits for every submitted frame and ends the workers; false with the
  // first failure's reason. Later calls report the same.
  bool finish(std::string* error);

  // One per two cores (the rasteriser wants the others), 1 to 8.
  static int pngWorkers();

 private:
  void work();

  Write write_;
  std::vector<Frame> slots_;
  std::vector<int> free_;    // slot indices ready to take a frame
  std::vector<int> queued_;  // slot indices waiting for a worker, oldest first
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable slotFreed_;
  std::condition_variable frameQueued_;
  bool stopping_ = false;
  std::string firstError_;
};
