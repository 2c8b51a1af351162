// replacing_file.h: a file that takes its final name only when complete.
//
//     ReplacingFile out;
//     if (!out.open("song.wav", &why)) fail(why);
//     std::fwrite(bytes, 1, size, out.stream());
//     if (!out.commit(&why)) fail(why);            // the final name appears
//
//     if (!replaceFile("song.bin", bytes, size, &why)) fail(why);   // in one call
//
// The bytes go to a working name beside the target (PATH.part-PID, in the
// same directory, so the rename cannot cross file systems). commit flushes,
// syncs and closes it, checking each step, and renames it over the target
// only when all of them succeeded. A failure, or destruction before commit,
// removes the working file, so the final name holds either what it held
// before or the whole new file, never a part of it. Working files of the
// same target that dead runs left are removed first (stale_work_names.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  bool open(const std::string& path, std::string* error);
  // The working file, open for binary writing (and seeking) until commit.
  std::FILE* stream() const { return file_; }
  bool commit(std::string* error);
  // Drops the working file; the target stays as it was.
  void discard();

 private:
  std::string path_;
  std::string work_;
  std::FILE* file_ = nullptr;
};

bool replaceFile(const std::string& path, const void* bytes, std::size_t size, std::string* error);
