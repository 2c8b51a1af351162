// capture_output.h: where a capture writes while it works, and how the
// result takes its final name.
//
//     CaptureOutput output;
//     if (!output.prepare("show.mp4", CaptureFormat::Mp4, &why)) fail(why);
//     ... write output.videoPart(), output.soundPart(), output.resultPart() ...
//     if (!output.commit(&why)) fail(why);        // renames into place
//
// Everything is written under working names beside the output and renamed
// only when complete; whatever is left at destruction (a failure, an
// interruption) is removed, so the final name never holds half a capture.
// A PNG directory replaces an earlier one only if that holds nothing but
// a capture's files. The working names are OUT.capture-PID and names
// made from it; those that dead captures of OUT left are removed first.
#pragma once

#include <string>

#include "capture_options.h"

class CaptureOutput {
 public:
  CaptureOutput() = default;
  CaptureOutput(const CaptureOutput&) = delete;
  CaptureOutput& operator=(const CaptureOutput&) = delete;
  ~CaptureOutput();

  // Checks the final name and makes the working file or directory.
  bool prepare(const std::string& out, CaptureFormat format, std::string* error);
  bool commit(std::string* error);

  // PNG: the working directory for frames, the sound and the frame list.
  const std::string& workDirectory() const { return work_; }
  // Video: the pictures alone, the sound, and the video with both.
  std::string videoPart() const { return work_ + ".video"; }
  std::string soundPart() const { return work_ + ".sound"; }
  const std::string& resultPart() const { return work_; }

  static constexpr const char* kSoundName = "soundtrack.wav";
  static constexpr const char* kFrameListName = "frames.txt";
  static std::string frameName(long frame);

 private:
  void removeWork();

  std::string out_;
  std::string work_;
  CaptureFormat format_ = CaptureFormat::Png;
  bool committed_ = false;
};
