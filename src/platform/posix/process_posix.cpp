// Child processes on POSIX systems: posix_spawn with the pipe's read end on
// the child's standard input, every descriptor of ours close-on-exec, each
// child in a process group of its own so that ending it ends whatever it
// started too.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/api/process.h"
#include "platform/core/process_children.h"

extern char** environ;

namespace platform {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string baseName(const std::string& program) {
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? program : program.substr(slash + 1);
}

// How the child ended, for the caller's message.
bool describeEnd(const std::string& name, int raw, std::string* error, int* status) {
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (WIFEXITED(raw) && WEXITSTATUS(raw) == 0) return true;
  if (WIFEXITED(raw))
    *error = name + " failed with exit status " + std::to_string(WEXITSTATUS(raw));
  else if (WIFSIGNALED(raw))
    *error = name + " was ended by signal " + std::to_string(WTERMSIG(raw));
  else
    *error = name + " failed";
  return false;
}

// The children that are running, so that an interruption can end them.
ChildList<pid_t> gChildren;

// Whether the child has ended, without reaping it.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) return errno != EINTR;
  return info.si_pid == pid;
}

// Signals every running child's process group (0: none); returns how many
// are still running.
int signalChildren(int signal) {
  return gChildren.forRunning(hasEnded, [signal](pid_t pid) {
    if (signal) kill(-pid, signal);
  });
}

// Sends SIGTERM through `signal`, then SIGKILL when some are still running
// after the grace period. `signal(n)` signals what is still running (n 0:
// nothing) and returns how much that is.
template <typename Signal>
void terminateThenKill(Signal signal) {
  constexpr auto kPoll = std::chrono::milliseconds(10);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildGraceMilliseconds);
  if (signal(SIGTERM) == 0) return;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPoll);
    if (signal(0) == 0) return;
  }
  signal(SIGKILL);
}

void endChildren() { terminateThenKill(signalChildren); }

// Waits for the child's end, then reaps it.
bool waitFor(pid_t pid, int* raw, const std::string& name, std::string* error) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  gChildren.remove(pid);
  while (waitpid(pid, raw, 0) < 0) {
    if (errno != EINTR) {
      *error = "lost " + name + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// A child given up half-way: asked to terminate, killed after the grace
// period, reaped.
void endChild(pid_t pid) {
  terminateThenKill([pid](int signal) {
    if (hasEnded(pid)) return 0;
    if (signal) kill(-pid, signal);
    return 1;
  });
  int raw = 0;
  std::string ignored;
  waitFor(pid, &raw, "", &ignored);
}

// The child's standard streams: each a descriptor of ours, or -1 for the
// null device (standard error: -1 keeps ours).
struct Streams {
  int input = -1, output = -1, errors = -1;
};

bool spawn(const std::string& program, const std::vector<std::string>& args, const Streams& streams, pid_t* pid,
           std::string* error) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.input >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (streams.output >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (streams.errors >= 0) posix_spawn_file_actions_adddup2(&actions, streams.errors, STDERR_FILENO);
  // The child gets the default SIGPIPE back, as a program expects, and no
  // signal blocked whatever the starting thread blocks; it leads a process
  // group of its own.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  const int result = posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    *error = "cannot run " + program + ": " + std::strerror(result);
    return false;
  }
  gChildren.add(*pid);
  return true;
}

bool makePipe(int fds[2], std::string* error) {
  if (pipe2(fds, O_CLOEXEC) == 0) return true;
  *error = std::string("cannot make a pipe: ") + std::strerror(errno);
  return false;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool findProgram(const std::string& name, std::string* path) {
  if (name.find('/') != std::string::npos) {
    *path = name;
    return isExecutableFile(name);
  }
  const char* search = std::getenv("PATH");
  const std::string dirs = search ? search : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', start);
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

ChildProcess::~ChildProcess() {
  if (input_ >= 0) close(static_cast<int>(input_));
  if (process_ > 0) endChild(static_cast<pid_t>(process_));
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  signal(SIGPIPE, SIG_IGN);
  name_ = baseName(program);
  int fds[2];
  if (!makePipe(fds, error)) return false;
  Streams streams;
  streams.input = fds[0];
  pid_t pid = -1;
  const bool started = spawn(program, args, streams, &pid, error);
  close(fds[0]);
  if (!started) {
    close(fds[1]);
    return false;
  }
  process_ = pid;
  input_ = fds[1];
  return true;
}

bool ChildProcess::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0 && input_ >= 0) {
    const ssize_t n = ::write(static_cast<int>(input_), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // EPIPE: the child has closed its input
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return size == 0;
}

bool ChildProcess::finish(std::string* error, int* status) {
  if (input_ >= 0) close(static_cast<int>(input_));
  input_ = -1;
  if (status) *status = -1;
  if (process_ <= 0) {
    *error = (name_.empty() ? std::string("the program") : name_) + " was not started";
    return false;
  }
  const pid_t pid = static_cast<pid_t>(process_);
  process_ = -1;
  int raw = 0;
  return waitFor(pid, &raw, name_, error) && describeEnd(name_, raw, error, status);
}

bool runProgram(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  pid_t pid = -1;
  int raw = 0;
  return spawn(program, args, Streams{}, &pid, error) && waitFor(pid, &raw, baseName(program), error) &&
         describeEnd(baseName(program), raw, error, nullptr);
}

ProgramRun runCaptured(const std::string& program, const std::vector<std::string>& args) {
  ProgramRun run;
  int output[2], errors[2];
  std::string why;
  if (!makePipe(output, &why)) return run;
  if (!makePipe(errors, &why)) {
    close(output[0]);
    close(output[1]);
    return run;
  }
  Streams streams;
  streams.output = output[1];
  streams.errors = errors[1];
  pid_t pid = -1;
  run.started = spawn(program, args, streams, &pid, &why);
  close(output[1]);
  close(errors[1]);
  // Both pipes are drained at once, so a child that fills one never waits
  // on the other.
  std::thread errorReader([&] { run.errors = readAll(errors[0]); });
  run.output = readAll(output[0]);
  errorReader.join();
  close(output[0]);
  close(errors[0]);
  int raw = 0;
  if (run.started && waitFor(pid, &raw, baseName(program), &why)) describeEnd("", raw, &why, &run.status);
  if (!run.started) run.errors = why;
  return run;
}

int currentProcessId() { return static_cast<int>(getpid()); }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool syncToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

void setEnvironmentVariable(const std::string& name, const char* value) {
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
}

bool processIsAlive(int pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

namespace {

// The signal handler only writes the signal's number into a pipe (a write
// is safe in a handler); a thread of its own reads it and does the rest in
// an ordinary context, whatever the other threads are blocked in.
int gSignalPipe[2] = {-1, -1};

void onSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (::write(gSignalPipe[1], &number, 1) < 0) {
  }
  errno = saved;
}

}  // namespace

void onInterrupt(void (*handler)(int exitStatus)) {
  if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC) != 0) return;
  // A handler of our own also replaces the SIG_IGN that a shell gives the
  // programs it starts in the background.
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::thread([handler] {
    for (;;) {
      unsigned char signal = 0;
      const ssize_t n = read(gSignalPipe[0], &signal, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return;
      handler(signal == SIGINT ? kInterruptedStatus : kTerminatedStatus);
      endChildren();
    }
  }).detach();
}

}  // namespace platform
