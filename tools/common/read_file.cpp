/*
 * Reads a file into a string block by block, and compares two paths by the file they lead to.
 */
#include "read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

bool readWholeFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The size is only a hint: without it the loop still reads to the end.
  if (!ec && size < out.max_size()) out.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  std::size_t n;
  errno = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  const int failure = std::ferror(file) ? (errno ? errno : EIO) : 0;
  std::fclose(file);
  if (failure) {
    *error = path + ": " + std::strerror(failure);
    out.clear();
    return false;
  }
  return true;
}

bool sameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
  // An output may not exist yet, so the resolved paths are compared instead.
  const fs::path left = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path right = fs::weakly_canonical(b, ec);
  return !ec && left == right;
}
