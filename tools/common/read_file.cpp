/*
 * Reads a file in 64 KiB blocks into the caller's string, which is left empty on failure.
 */
#include "read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool readWholeFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  std::size_t n;
  // Cleared so that an older error is not reported; EIO stands in when a failed read sets none.
  errno = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  const int failure = std::ferror(file) ? (errno ? errno : EIO) : 0;
  std::fclose(file);
  if (failure) {
    *error = path + ": " + std::strerror(failure);
    out.clear();
    return false;
  }
  return true;
}
