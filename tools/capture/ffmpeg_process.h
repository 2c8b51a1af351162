// ffmpeg_process.h: ffmpeg run as a child that reads frames from a pipe.
//
//     std::string program;
//     if (!findProgram("ffmpeg", &program)) ...;            // not installed
//     FfmpegProcess ffmpeg;
//     if (!ffmpeg.start(program, {"-i", "pipe:0", ...}, &why)) ...;
//     ffmpeg.write(rgb.data(), rgb.size());                  // false once it is gone
//     if (!ffmpeg.finish(&why)) ...;                         // its exit status
//
// ffmpeg's own messages go to our standard error, so a viewer sees why it
// failed; SIGPIPE must be ignored by the process, so that a write to an
// ffmpeg that has died fails instead of ending the capture unannounced.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Finds an executable: a name with a slash as it is, any other on the PATH.
bool findProgram(const std::string& name, std::string* path);

class FfmpegProcess {
 public:
  FfmpegProcess() = default;
  FfmpegProcess(const FfmpegProcess&) = delete;
  FfmpegProcess& operator=(const FfmpegProcess&) = delete;
  // Ends a child that was not finished (a capture given up half-way).
  ~FfmpegProcess();

  // Runs program with args and a pipe on its standard input.
  bool start(const std::string& program, const std::vector<std::string>& args, std::string* error);
  bool write(const void* data, std::size_t size);
  // Closes the pipe and waits; true when the program exited with status 0.
  bool finish(std::string* error);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// Runs program with args to its end (no input); true on exit status 0.
bool runProgram(const std::string& program, const std::vector<std::string>& args, std::string* error);
