/*
 * Keeps a capture under working names until it is complete, then renames it to the name the user
 * gave. prepare checks the target and creates the working directory or sound file, the caller
 * fills them, and commit moves the result into place. work_ and committed_ decide what removeWork
 * may delete, both after a commit and from the destructor: an empty work_ means nothing here is
 * ours.
 */
#include "capture_output.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/api/process.h"
#include "stale_work_names.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWorkMarker = ".capture-";

// Names only a capture writes into its directory.
bool isCaptureFileName(const std::string& name) {
  if (name == CaptureOutput::kSoundName || name == CaptureOutput::kFrameListName) return true;
  constexpr std::string_view kPrefix = "frame_", kSuffix = ".png";
  // Strictly longer means at least one digit, so "frame_.png" is refused, and the subtractions
  // below cannot wrap.
  if (name.size() <= kPrefix.size() + kSuffix.size()) return false;
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  for (std::size_t i = kPrefix.size(); i < name.size() - kSuffix.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// An empty directory passes, while a subdirectory inside makes it fail. A directory that cannot be
// opened gives no entries but sets ec, so the last line refuses it.
bool isEarlierCapture(const fs::path& dir) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec) || !isCaptureFileName(entry.path().filename().string())) return false;
  }
  return !ec;
}

std::string why(const std::string& path, const std::error_code& ec) { return path + ": " + ec.message(); }

}  // namespace

std::string CaptureOutput::frameName(long frame) {
  char name[32];
  // Five digits is a minimum: 42 gives frame_00042.png and 123456 gives frame_123456.png, which
  // isCaptureFileName also accepts.
  std::snprintf(name, sizeof name, "frame_%05ld.png", frame);
  return name;
}

CaptureOutput::~CaptureOutput() {
  if (!committed_) removeWork();
}

bool CaptureOutput::prepare(const std::string& out, CaptureFormat format, std::string* error) {
  out_ = out;
  format_ = format;
  while (out_.size() > 1 && out_.back() == '/') out_.pop_back();
  // Trailing slashes are gone by now, so the marker appended to "show/" makes a sibling,
  // show.capture-PID, and not an entry inside the directory.
  std::error_code ec;
  const fs::file_status status = fs::status(out_, ec);
  const bool exists = fs::exists(status);
  if (format == CaptureFormat::Png) {
    if (exists && !fs::is_directory(status)) {
      *error = out_ + " exists and is not a directory";
      return false;
    }
    if (exists && !isEarlierCapture(out_)) {
      *error = out_ + " exists and holds other files than a capture's; choose another name";
      return false;
    }
  } else if (exists && fs::is_directory(status)) {
    *error = out_ + " is a directory";
    return false;
  }

  removeStaleWorkNames(out_, kWorkMarker);
  work_ = out_ + std::string(kWorkMarker) + std::to_string(platform::currentProcessId());
  if (format == CaptureFormat::Png) {
    if (!fs::create_directory(work_, ec)) {
      *error = ec ? why(work_, ec) : work_ + " exists";
      // create_directory also returns false, with no error, when the name exists. Clearing work_
      // keeps the destructor from deleting what this object did not make.
      work_.clear();
      return false;
    }
    return true;
  }
  // Making the sound part now shows at once whether the place is writable.
  if (fs::exists(soundPart(), ec)) {
    *error = soundPart() + " exists";
    work_.clear();
    return false;
  }
  std::FILE* sound = std::fopen(soundPart().c_str(), "wb");
  if (!sound) {
    *error = why(soundPart(), std::error_code(errno, std::generic_category()));
    work_.clear();
    return false;
  }
  std::fclose(sound);
  return true;
}

bool CaptureOutput::commit(std::string* error) {
  std::error_code ec;
  if (format_ == CaptureFormat::Png && fs::exists(out_, ec)) {
    // Checked again: the directory may have changed while the show ran.
    if (!fs::is_directory(out_, ec) || !isEarlierCapture(out_)) {
      *error = out_ + " now holds other files than a capture's; the frames stay in " + work_;
      // Marked as committed although it failed, so that the destructor spares the frames the
      // message points to.
      committed_ = true;
      return false;
    }
    const std::string old = work_ + ".old";
    // A directory cannot be renamed onto one that has files in it, so the earlier capture steps
    // aside first and is put back if the second rename fails.
    fs::rename(out_, old, ec);
    if (ec) {
      *error = why(out_, ec);
      return false;
    }
    fs::rename(work_, out_, ec);
    if (ec) {
      *error = why(out_, ec);
      // The message is built before this call, which overwrites ec.
      fs::rename(old, out_, ec);
      return false;
    }
    fs::remove_all(old, ec);
  } else {
    fs::rename(work_, out_, ec);
    if (ec) {
      *error = why(out_, ec);
      return false;
    }
  }
  // Set before removeWork, which then leaves work_ alone and deletes just the separate picture and
  // sound parts of a video.
  committed_ = true;
  removeWork();
  return true;
}

void CaptureOutput::removeWork() {
  if (work_.empty()) return;
  std::error_code ec;
  if (format_ == CaptureFormat::Png) {
    if (!committed_) fs::remove_all(work_, ec);
  } else {
    if (!committed_) fs::remove(work_, ec);
    fs::remove(videoPart(), ec);
    fs::remove(soundPart(), ec);
  }
}
