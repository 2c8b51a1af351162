// Child processes on Windows: CreateProcessA with the standard handles in
// STARTUPINFO, an anonymous pipe whose write end stays ours (not
// inherited), the null device "NUL" for the standard output.
#include <windows.h>
#include <io.h>  // _commit, the C runtime's fsync

#include "platform/api/process.h"
#include "platform/core/process_children.h"

namespace platform {
namespace {

constexpr char kDefaultExtensions[] = ".COM;.EXE;.BAT;.CMD";

// The children that are running, so that an interruption can end those
// that outlive its grace period.
ChildList<HANDLE> gChildren;

bool hasEnded(HANDLE process) { return WaitForSingleObject(process, 0) != WAIT_TIMEOUT; }

// How many children are still running; with `terminate`, ends them.
int runningChildren(bool terminate) {
  return gChildren.forRunning(hasEnded, [terminate](HANDLE process) {
    if (terminate) TerminateProcess(process, 1);
  });
}

std::string environmentVariable(const char* name) {
  const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) return {};
  std::string value(size, '\0');
  value.resize(GetEnvironmentVariableA(name, value.data(), size));
  return value;
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = list.find(';', start);
    parts.push_back(list.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) return parts;
    start = semicolon + 1;
  }
}

bool isFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::size_t nameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? 0 : separator + 1;
}

// path as it is when its name has an extension, then with each of PATHEXT.
bool findWithExtensions(const std::string& path, std::string* found) {
  if (path.find('.', nameStart(path)) != std::string::npos && isFile(path)) {
    *found = path;
    return true;
  }
  std::string extensions = environmentVariable("PATHEXT");
  if (extensions.empty()) extensions = kDefaultExtensions;
  for (const std::string& extension : split(extensions)) {
    if (!extension.empty() && isFile(path + extension)) {
      *found = path + extension;
      return true;
    }
  }
  // A program without an extension is still a program.
  if (isFile(path)) {
    *found = path;
    return true;
  }
  return false;
}

std::string baseName(const std::string& program) {
  std::string name = program.substr(nameStart(program));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string systemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

// An inheritable handle for the child, closed by the caller after the start.
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!handle || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

HANDLE openNullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// A pipe of which only `childEnd` (0: read, 1: write) is inheritable.
bool makePipe(HANDLE ends[2], int childEnd, std::string* error) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) {
    *error = "cannot make a pipe: " + systemMessage(GetLastError());
    return false;
  }
  SetHandleInformation(ends[1 - childEnd], HANDLE_FLAG_INHERIT, 0);
  return true;
}

void closeIf(HANDLE handle) {
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

// The child's standard streams: null leaves the default (the null device;
// for standard error, ours).
struct Streams {
  HANDLE input = nullptr, output = nullptr, errors = nullptr;
};

bool spawn(const std::string& program, const std::vector<std::string>& args, const Streams& given, HANDLE* process,
           std::string* error) {
  Streams streams = given;
  HANDLE made[3] = {nullptr, nullptr, nullptr};
  if (!streams.input) streams.input = made[0] = openNullDevice(GENERIC_READ);
  if (!streams.output) streams.output = made[1] = openNullDevice(GENERIC_WRITE);
  if (!streams.errors) {
    made[2] = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    streams.errors = made[2] ? made[2] : (made[2] = openNullDevice(GENERIC_WRITE));
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string line = windowsCommandLine(argv);  // CreateProcess may write into it

  // The child inherits these three handles and no other of ours (this
  // process's own standard handles, a pipe made for another child).
  HANDLE inherited[3] = {streams.input, streams.output, streams.errors};
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> list(listSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  const bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) &&
                      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams.input;
  startup.StartupInfo.hStdOutput = streams.output;
  startup.StartupInfo.hStdError = streams.errors;
  startup.lpAttributeList = listed ? attributes : nullptr;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                      &startup.StartupInfo, &info);
  const DWORD code = GetLastError();
  if (listed) DeleteProcThreadAttributeList(attributes);
  for (HANDLE h : made) closeIf(h);
  if (!started) {
    *error = "cannot run " + program + ": " + systemMessage(code);
    return false;
  }
  CloseHandle(info.hThread);
  *process = info.hProcess;
  gChildren.add(info.hProcess);
  return true;
}

// Waits for the end; true on exit status 0.
bool waitFor(HANDLE process, const std::string& name, std::string* error, int* status) {
  WaitForSingleObject(process, INFINITE);
  gChildren.remove(process);
  DWORD code = 1;
  const BOOL known = GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (!known) {
    *error = "lost " + name + ": " + systemMessage(GetLastError());
    if (status) *status = -1;
    return false;
  }
  if (status) *status = static_cast<int>(code);
  if (code == 0) return true;
  *error = name + " failed with exit status " + std::to_string(code);
  return false;
}

// A file that takes one of a child's output streams, removed when the last
// handle to it closes. Not a pipe: a program that the child starts may get
// the child's standard handles (wine hands them to the desktop process it
// starts for the first window) and keep a pipe open long after the child
// has gone, so its end would never be seen; a file is read once the child
// has exited, whoever holds it.
HANDLE makeCaptureFile(std::string* error) {
  char folder[MAX_PATH + 1], name[MAX_PATH + 1];
  if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "orm", 0, name)) {
    *error = "cannot make a file for the output: " + systemMessage(GetLastError());
    return nullptr;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot make a file for the output: " + systemMessage(GetLastError());
    DeleteFileA(name);
    return nullptr;
  }
  return file;
}

// Everything in the file from its start, then the handle is closed.
std::string readCaptureFile(HANDLE file) {
  std::string text;
  char buffer[65536];
  DWORD n = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(file);
  return text;
}

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

bool findProgram(const std::string& name, std::string* path) {
  if (name.find_first_of("/\\:") != std::string::npos) {
    *path = name;
    return findWithExtensions(name, path);
  }
  for (const std::string& dir : split(environmentVariable("PATH"))) {
    if (dir.empty()) continue;
    const char last = dir.back();
    if (findWithExtensions(dir + (last == '\\' || last == '/' ? "" : "\\") + name, path)) return true;
  }
  return false;
}

ChildProcess::~ChildProcess() {
  if (input_ != -1) CloseHandle(handleOf(input_));
  if (process_ != -1) {
    HANDLE process = handleOf(process_);
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    gChildren.remove(process);
    CloseHandle(process);
  }
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  name_ = baseName(program);
  HANDLE pipe[2];
  if (!makePipe(pipe, 0, error)) return false;
  Streams streams;
  streams.input = pipe[0];
  HANDLE process = nullptr;
  const bool started = spawn(program, args, streams, &process, error);
  CloseHandle(pipe[0]);
  if (!started) {
    CloseHandle(pipe[1]);
    return false;
  }
  process_ = reinterpret_cast<std::intptr_t>(process);
  input_ = reinterpret_cast<std::intptr_t>(pipe[1]);
  return true;
}

bool ChildProcess::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  constexpr std::size_t kMaxChunk = 1 << 30;
  while (size > 0 && input_ != -1) {
    DWORD n = 0;
    // ERROR_NO_DATA or ERROR_BROKEN_PIPE: the child has closed its input.
    if (!WriteFile(handleOf(input_), p, static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk), &n, nullptr))
      return false;
    p += n;
    size -= n;
  }
  return size == 0;
}

bool ChildProcess::finish(std::string* error, int* status) {
  if (input_ != -1) CloseHandle(handleOf(input_));
  input_ = -1;
  if (status) *status = -1;
  if (process_ == -1) {
    *error = (name_.empty() ? std::string("the program") : name_) + " was not started";
    return false;
  }
  HANDLE process = handleOf(process_);
  process_ = -1;
  return waitFor(process, name_, error, status);
}

bool runProgram(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  HANDLE process = nullptr;
  return spawn(program, args, Streams{}, &process, error) && waitFor(process, baseName(program), error, nullptr);
}

ProgramRun runCaptured(const std::string& program, const std::vector<std::string>& args) {
  ProgramRun run;
  Streams streams;
  if (!(streams.output = makeCaptureFile(&run.errors))) return run;
  if (!(streams.errors = makeCaptureFile(&run.errors))) {
    CloseHandle(streams.output);
    return run;
  }
  HANDLE process = nullptr;
  std::string why;
  run.started = spawn(program, args, streams, &process, &why);
  if (run.started) waitFor(process, baseName(program), &why, &run.status);
  run.output = readCaptureFile(streams.output);
  run.errors = run.started ? readCaptureFile(streams.errors) : (CloseHandle(streams.errors), why);
  return run;
}

int currentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool syncToDisk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

bool standardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void setEnvironmentVariable(const std::string& name, const char* value) {
  SetEnvironmentVariableA(name.c_str(), value);
}

bool processIsAlive(int pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

namespace {
void (*gInterruptHandler)(int) = nullptr;

// Runs on a thread the system starts for the event. The children share our
// console and have had the Ctrl-C too; those still running after the grace
// period are ended.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (gInterruptHandler) gInterruptHandler(event == CTRL_C_EVENT ? kInterruptedStatus : kTerminatedStatus);
  constexpr DWORD kPollMilliseconds = 10;
  for (DWORD waited = 0; waited < kChildGraceMilliseconds && runningChildren(false) > 0; waited += kPollMilliseconds)
    Sleep(kPollMilliseconds);
  runningChildren(true);
  return TRUE;
}
}  // namespace

void onInterrupt(void (*handler)(int exitStatus)) {
  gInterruptHandler = handler;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace platform
