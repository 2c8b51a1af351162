// png_frame_writer.h: a capture's PNG frames, encoded on worker threads
// while the show goes on drawing.
//
//     PngFrameWriter writer(directory);
//     request.onFrame = [&](const GrabbedFrame& f) { return writer.submit(f); };
//     ... grabFrames(request) ...
//     if (!writer.finish(&why)) fail(why);
//
// submit copies the picture into a free slot and returns at once; it waits
// only while every slot holds a frame not yet written. Each frame is one
// file, frame_NNNNN.png, encoded alone with fixed settings, so the files are
// the same bytes whichever worker writes them and in whatever order. After
// the first failed write submit returns false (the capture stops) and
// finish reports that failure.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/frame_grab.h"

class PngFrameWriter {
 public:
  // workers 0: one per two cores (the rasteriser wants the others), 1 to 8.
  explicit PngFrameWriter(std::string directory, int workers = 0);
  PngFrameWriter(const PngFrameWriter&) = delete;
  PngFrameWriter& operator=(const PngFrameWriter&) = delete;
  ~PngFrameWriter();

  bool submit(const GrabbedFrame& frame);
  // Waits for every submitted frame and ends the workers; false with the
  // first failure's reason. Later calls report the same.
  bool finish(std::string* error);

 private:
  struct Slot {
    int frame = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
  };

  void work();

  std::string directory_;
  std::vector<Slot> slots_;
  std::vector<int> free_;    // slot indices ready to take a frame
  std::vector<int> queued_;  // slot indices waiting for a worker, oldest first
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable slotFreed_;
  std::condition_variable frameQueued_;
  bool stopping_ = false;
  std::string firstError_;
};
