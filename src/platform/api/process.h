// process.h: other programs run as child processes, and what a tool asks
// of its own process.
//
//     std::string ffmpeg;
//     if (!platform::findProgram("ffmpeg", &ffmpeg)) ...;          // not installed
//     platform::ChildProcess child;
//     if (!child.start(ffmpeg, {"-i", "pipe:0", ...}, &why)) ...;    // a pipe on its stdin
//     child.write(bytes, size);                                    // false once it has gone
//     if (!child.finish(&why)) ...;      // "ffmpeg failed with exit status 1"
//
//     platform::runProgram(ffmpeg, {"-i", "in.nut", "out.mp4"}, &why);  // to its end
//     platform::ProgramRun run = platform::runCaptured(tool, {"--help"});  // run.output, run.errors
//     platform::onInterrupt([](int status) { stop = status; });    // Ctrl-C, a termination request
//
// A child's standard output goes to the null device and its standard error
// is ours, so a viewer sees why it failed (runCaptured keeps both instead:
// through pipes on POSIX, through temporary files on Windows, where a
// program the child starts may hold its handles long after it ended).
// Arguments reach the child exactly as given, spaces, quotes and
// backslashes included: on Windows the command line is built with the
// quoting rules the C runtime parses it by (windowsCommandLine). Starting a
// child makes this process ignore SIGPIPE where there is one, so that a
// write to a child that has ended fails instead of ending us; the child
// gets the default back. A child given up half-way (the ChildProcess
// destroyed unfinished, or an interruption) is asked to terminate and
// killed when it has not ended after kChildGraceMilliseconds; on POSIX
// each child leads a process group of its own, and the group is ended (on
// Windows, where a console program has no gentler request, an unfinished
// child's destruction ends it at once).
// Backends: posix/process_posix.cpp (posix_spawn), win32/process_win32.cpp
// (CreateProcessA); none in the browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// How long a child asked to terminate has before it is killed.
constexpr int kChildGraceMilliseconds = 2000;
// The exit statuses of a program ended by Ctrl-C (SIGINT) and by a request
// to terminate (SIGTERM), as a shell reports them.
constexpr int kInterruptedStatus = 130;
constexpr int kTerminatedStatus = 143;

// A name with a directory separator as it is, any other on the PATH (on
// Windows also with each extension of PATHEXT). False when no executable
// file is found.
bool findProgram(const std::string& name, std::string* path);

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends a child that was not finished (work given up half-way).
  ~ChildProcess();

  // Runs program with args, a pipe on its standard input.
  bool start(const std::string& program, const std::vector<std::string>& args, std::string* error);
  // Writes everything; false once the child has closed its input or ended.
  bool write(const void* data, std::size_t size);
  // Closes the pipe and waits. True on exit status 0; otherwise error says
  // how it ended. status, when given, gets the exit status (-1 when it was
  // ended by a signal).
  bool finish(std::string* error, int* status = nullptr);

 private:
  std::string name_;
  std::intptr_t process_ = -1;  // the pid, or the process handle
  std::intptr_t input_ = -1;    // the pipe's write end
};

// Runs program with args to its end, standard input from the null device;
// true on exit status 0, otherwise error says why.
bool runProgram(const std::string& program, const std::vector<std::string>& args, std::string* error);

// What a program wrote and how it ended, for tests that run tools.
struct ProgramRun {
  bool started = false;
  int status = -1;  // the exit status; -1 when ended by a signal
  std::string output;  // standard output
  std::string errors;  // standard error
};
ProgramRun runCaptured(const std::string& program, const std::vector<std::string>& args);

// The command line CreateProcess gets for argv: each argument that needs it
// in double quotes, a quote in it as \", backslashes doubled where they come
// before a quote, so that the child's C runtime gives back argv exactly.
std::string windowsCommandLine(const std::vector<std::string>& argv);

int currentProcessId();
bool standardErrorIsTerminal();
// Puts what was written to file on the disk, not only in the system's
// cache; false with errno set when that fails.
bool syncToDisk(std::FILE* file);
// Sets or (value null) removes a variable of this process's environment,
// which the children it starts afterwards inherit.
void setEnvironmentVariable(const std::string& name, const char* value);
// Whether a process with this id is running (one whose working files are
// then not stale).
bool processIsAlive(int pid);
// On Ctrl-C and on a request to terminate, calls handler with the exit
// status to end with (kInterruptedStatus or kTerminatedStatus), then ends
// every child still running (terminate, then kill after the grace period;
// on Windows the console has already given them the Ctrl-C). The handler
// runs on a thread of its own, not in a signal handler, while the others
// go on: it should set an atomic the work checks.
void onInterrupt(void (*handler)(int exitStatus));

}  // namespace platform
