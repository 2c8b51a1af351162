/*
 * Finds a program, runs it as a child process and turns the way it ended into a result and a
 * message. FfmpegProcess feeds the child through a pipe: start makes the pipe and the child, write
 * pushes bytes, and finish closes the pipe and collects the exit status. runProgram takes the same
 * spawn and waitFor path without input. pid_ and input_ are -1 when there is no child to collect
 * and no pipe to close.
 */
#include "ffmpeg_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string describeStatus(const std::string& program, int status) {
  if (WIFEXITED(status)) return program + " failed with exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return program + " was ended by signal " + std::to_string(WTERMSIG(status));
  return program + " failed";
}

// posix_spawn with stdin from `input` (or /dev/null when -1) and stdout
// to /dev/null; stderr stays ours.
bool spawn(const std::string& program, const std::vector<std::string>& args, int input, pid_t* pid,
           std::string* error) {
  // argv only borrows the characters of program and args, which stay alive through the posix_spawn
  // call; the list must end in a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The child gets the default SIGPIPE back, as a program expects.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // The path is used as it stands, with no PATH search, which is findProgram's work. The error
  // number is the return value, not errno.
  const int result = posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    *error = "cannot run " + program + ": " + std::strerror(result);
    return false;
  }
  return true;
}

bool waitFor(pid_t pid, const std::string& program, std::string* error) {
  int status = 0;
  // A signal handled during the wait interrupts waitpid with EINTR while the child still runs, so
  // the wait is taken up again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = "lost " + program + ": " + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error = describeStatus(program, status);
  return false;
}

}  // namespace

bool findProgram(const std::string& name, std::string* path) {
  if (name.find('/') != std::string::npos) {
    *path = name;
    return isExecutableFile(name);
  }
  const char* search = std::getenv("PATH");
  std::string dirs = search ? search : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', start);
    // For example "/opt/bin::/usr/bin" yields "/opt/bin", an empty entry and "/usr/bin", in that
    // order; the first directory with a match wins.
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty entry is the working directory.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (isExecutableFile(candidate)) {
      *path = candidate;
      return true;
    }
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

FfmpegProcess::~FfmpegProcess() {
  if (input_ >= 0) close(input_);
  // Still set only when finish was not called after a successful start. The wait after the signal
  // collects the child, so no zombie stays behind.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool FfmpegProcess::start(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  int fds[2];
  // Close-on-exec keeps the child from inheriting the write end; holding it, the child would never
  // see the end of its input. The read end reaches it as standard input through dup2.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  const bool started = spawn(program, args, fds[0], &pid_, error);
  // The child has its own copy. Were ours kept open, a write after the child's death would not
  // fail with EPIPE.
  close(fds[0]);
  if (!started) {
    close(fds[1]);
    pid_ = -1;
    return false;
  }
  input_ = fds[1];
  return true;
}

bool FfmpegProcess::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  // A pipe may take only part of a frame, 921,600 bytes at 640 by 480 in RGB, so the loop goes on
  // from where the last write stopped.
  while (size > 0 && input_ >= 0) {
    const ssize_t n = ::write(input_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // EPIPE: ffmpeg has ended
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return size == 0;
}

bool FfmpegProcess::finish(std::string* error) {
  // Closing the pipe tells the child that its input is complete; it must come before the wait, or
  // a child reading to the end would never exit.
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ <= 0) {
    *error = "ffmpeg was not started";
    return false;
  }
  const pid_t pid = pid_;
  // Cleared before the wait, so the destructor cannot signal a process id that has already been
  // collected.
  pid_ = -1;
  return waitFor(pid, "ffmpeg", error);
}

bool runProgram(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  pid_t pid = -1;
  if (!spawn(program, args, -1, &pid, error)) return false;
  return waitFor(pid, "ffmpeg", error);
}
