/*
 * Writes to a working file and renames it over the target once the data is synced. The order is
 * open, writes through stream, then commit. file_ is set while the working file is open and work_
 * while its name may be on disk; discard goes by these two, so it can be called in any state.
 */
#include "replacing_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/api/process.h"
#include "stale_work_names.h"

namespace {

constexpr std::string_view kWorkMarker = ".part-";

std::string reason(const std::string& path, int error) { return path + ": " + std::strerror(error); }

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const std::string& path, std::string* error) {
  // Reopening without a commit drops the earlier working file.
  discard();
  path_ = path;
  removeStaleWorkNames(path, kWorkMarker);
  work_ = path + std::string(kWorkMarker) + std::to_string(platform::currentProcessId());
  file_ = std::fopen(work_.c_str(), "wb");
  if (!file_) {
    *error = reason(path, errno);
    // Nothing was opened, so discard must find no name to remove.
    work_.clear();
    return false;
  }
  return true;
}

bool ReplacingFile::commit(std::string* error) {
  if (!file_) {
    *error = path_ + ": not open";
    return false;
  }
  // A full disk may show only when the buffered rest is written, or when
  // the file system writes the data out.
  int failure = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) failure = errno ? errno : EIO;
  if (!failure && !platform::syncToDisk(file_)) failure = errno;
  // fclose ends the stream even when it fails, so file_ is nulled either way, and the first
  // failure is the one reported.
  if (std::fclose(file_) != 0 && !failure) failure = errno;
  file_ = nullptr;
  if (failure) {
    *error = reason(path_, failure);
    discard();
    return false;
  }
  // std::filesystem's rename replaces an existing file on Windows too,
  // where the C library's refuses.
  std::error_code renamed;
  std::filesystem::rename(work_, path_, renamed);
  if (renamed) {
    *error = path_ + ": " + renamed.message();
    discard();
    return false;
  }
  // Leaves the destructor nothing to remove.
  work_.clear();
  return true;
}

void ReplacingFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!work_.empty()) std::remove(work_.c_str());
  work_.clear();
}

bool replaceFile(const std::string& path, const void* bytes, std::size_t size, std::string* error) {
  ReplacingFile out;
  if (!out.open(path, error)) return false;
  if (std::fwrite(bytes, 1, size, out.stream()) != size) {
    *error = reason(path, errno ? errno : EIO);
    // The destructor of out removes the partial file.
    return false;
  }
  return out.commit(error);
}
