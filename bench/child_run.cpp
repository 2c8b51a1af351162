/*
 * Starts a program with its standard output on a pipe, reads that pipe line by line until it
 * closes, then collects the exit status. Lines that parse as figures go both into the result and
 * to the caller's output; other text is printed unchanged. A failed pipe or spawn returns the
 * default result, with ok false and status -1.
 */
#include "child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

std::string siblingProgram(const char* name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<std::size_t>(n));
  // Keeps the slash: "/a/bench" gives "/a/" plus name. Without a slash, npos + 1 wraps to 0 and
  // name stands alone.
  return path.substr(0, path.rfind('/') + 1) + name;
}

namespace {

// "name value unit": kept when it parses, passed on either way.
void takeLine(const std::string& line, ChildRun* run, BenchOutput& out) {
  char name[128], unit[32];
  double value = 0;
  // Each width is one less than its buffer, leaving room for the terminating null.
  if (std::sscanf(line.c_str(), "%127s %lf %31s", name, &value, unit) == 3) {
    run->figures[name] = value;
    out.line(name, value, unit);
  } else if (!line.empty()) {
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, BenchOutput& out, bool quiet) {
  ChildRun run;
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.push_back(*e);
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), args.begin(), args.end());

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard output loses close-on-exec, while both original pipe ends close in
  // the child at exec.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::fflush(stdout);
  const double start = monotonicMilliseconds();
  char spawnedAt[64];
  std::snprintf(spawnedAt, sizeof spawnedAt, "%s=%.6f", kSpawnedAtVariable, start);
  envStore.push_back(spawnedAt);
  std::vector<char*> envp, argv;
  // Pointers are taken only once the stores have stopped growing, since a later push_back could
  // move the strings.
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end open, read would never report end of file.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return run;
  }

  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      takeLine(pending.substr(0, end), &run, out);
  }
  // Takes a last line that ended without a newline.
  takeLine(pending, &run, out);
  close(fds[0]);

  int status = 0;
  // Waiting comes after draining the pipe; a child blocked on a full pipe would never exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.seconds = (monotonicMilliseconds() - start) / 1e3;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.ok = run.status == 0;
  return run;
}
