// Child processes through the platform layer, with a real child program of
// ours (process_child): arguments that arrive exactly, a pipe that carries
// every byte, a child that leaves early, exit statuses, captured output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/process.h"
#include "support/fnv1a.h"

namespace {

namespace fs = std::filesystem;

const std::string kChild = ORMEL_PROCESS_CHILD_PATH;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path scratchFile(const char* name) {
  return fs::path(testing::TempDir()) / (name + std::to_string(platform::currentProcessId()));
}

// The arguments process_child echoed, one hex line each.
std::vector<std::string> echoed(const std::string& output) {
  std::vector<std::string> args;
  std::istringstream lines(output);
  for (std::string line; lines >> line;) {
    std::string arg;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) arg += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    args.push_back(arg);
  }
  return args;
}

// An argument and how it stands on a Windows command line.
struct Quoting {
  const char* argument;
  const char* quoted;
};
const Quoting kQuoting[] = {
    {"plain", "plain"},
    {"", "\"\""},
    {"two words", "\"two words\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
    {"C:\\dir\\", "C:\\dir\\"},
    {"a\\\\b", "a\\\\b"},
    {"a\\\"b", "\"a\\\\\\\"b\""},
    {"x\\\\\" y", "\"x\\\\\\\\\\\" y\""},
    {"tab\there", "\"tab\there\""},
    {"new\nline", "\"new\nline\""},
    {"{[(&|^<>%)]}", "{[(&|^<>%)]}"},
};

TEST(ProcessArguments, QuotedByTheWindowsRulesAndReceivedExactly) {
  std::vector<std::string> args;
  std::string line;
  for (const Quoting& q : kQuoting) {
    EXPECT_EQ(platform::windowsCommandLine({q.argument}), q.quoted) << q.argument;
    args.push_back(q.argument);
    line += std::string(line.empty() ? "" : " ") + q.quoted;
  }
  EXPECT_EQ(platform::windowsCommandLine(args), line);

  // The real child gets them back one by one, through this platform's
  // own way of starting it.
  std::vector<std::string> given = {"echo"};
  given.insert(given.end(), args.begin(), args.end());
  const platform::ProgramRun run = platform::runCaptured(kChild, given);
  ASSERT_TRUE(run.started) << run.errors;
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(echoed(run.output), args);
}

// Every byte written reaches the child (bytes a text-mode stream would
// change included), and its exit status comes back.
TEST(ChildProcess, ThePipeCarriesEveryByteAndTheExitStatusComesBack) {
  std::string data;
  std::uint32_t state = 12345;
  for (int i = 0; i < 3 << 20; ++i) {
    state = state * 1664525u + 1013904223u;
    data += static_cast<char>(state >> 24);
  }
  data += "\r\n\x1a\r\n";
  char expected[64];
  std::snprintf(expected, sizeof expected, "%zu %016llx\n", data.size(),
                static_cast<unsigned long long>(ormel_test::fnv1a(data)));

  const fs::path out = scratchFile("process-sum-");
  for (int exitStatus : {0, 3}) {
    SCOPED_TRACE(exitStatus);
    fs::remove(out);
    platform::ChildProcess child;
    std::string why;
    ASSERT_TRUE(child.start(kChild, {"sum", out.string(), std::to_string(exitStatus)}, &why)) << why;
    for (std::size_t at = 0; at < data.size(); at += 100000)
      ASSERT_TRUE(child.write(data.data() + at, std::min<std::size_t>(100000, data.size() - at)));
    int status = -2;
    EXPECT_EQ(child.finish(&why, &status), exitStatus == 0) << why;
    EXPECT_EQ(status, exitStatus);
    if (exitStatus != 0) {
      EXPECT_EQ(why, "process_child failed with exit status 3");
    }
    EXPECT_EQ(readFile(out), expected);
  }
  fs::remove(out);
}

// A child that ends without reading: the writes fail instead of blocking
// or ending this process, and its status is still reported.
TEST(ChildProcess, AChildThatLeavesEarlyFailsTheWritesWithoutAHang) {
  platform::ChildProcess child;
  std::string why;
  ASSERT_TRUE(child.start(kChild, {"exit", "5"}, &why)) << why;
  const std::string block(1 << 20, 'x');
  int accepted = 0;
  while (accepted < 256 && child.write(block.data(), block.size())) ++accepted;
  EXPECT_LT(accepted, 256) << "the writes never failed";
  EXPECT_FALSE(child.write(block.data(), block.size()));
  int status = -2;
  EXPECT_FALSE(child.finish(&why, &status));
  EXPECT_EQ(status, 5);
  EXPECT_EQ(why, "process_child failed with exit status 5");
  EXPECT_FALSE(child.finish(&why));
  EXPECT_EQ(why, "process_child was not started");
}

// A child given up half-way that ignores the request to terminate is
// killed after the grace period: the destructor returns and leaves no
// process behind.
TEST(ChildProcess, AChildGivenUpHalfWayEndsEvenWhenItIgnoresTermination) {
  const fs::path pidFile = scratchFile("stalled-pid");
  fs::remove(pidFile);
  int pid = 0;
  {
    platform::ChildProcess child;
    std::string why;
    ASSERT_TRUE(child.start(kChild, {"stall", pidFile.string()}, &why)) << why;
    // The child says who it is once it ignores the signals.
    for (int tries = 0; pid == 0 && tries < 6000; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(pidFile);
      in >> pid;
    }
    ASSERT_NE(pid, 0) << "the child never started";
    EXPECT_TRUE(platform::processIsAlive(pid));
  }
  EXPECT_FALSE(platform::processIsAlive(pid));
  EXPECT_TRUE(platform::processIsAlive(platform::currentProcessId()));
  fs::remove(pidFile);
}

TEST(Programs, RunToTheirEndFoundOnThePathAndCapturedOnBothStreams) {
  std::string why;
  EXPECT_TRUE(platform::runProgram(kChild, {"exit", "0"}, &why)) << why;
  EXPECT_FALSE(platform::runProgram(kChild, {"exit", "7"}, &why));
  EXPECT_EQ(why, "process_child failed with exit status 7");
  const fs::path missing = fs::path(kChild).parent_path() / "no-such-program";
  EXPECT_FALSE(platform::runProgram(missing.string(), {}, &why));
  EXPECT_EQ(why.rfind("cannot run " + missing.string() + ": ", 0), 0u) << why;
  platform::ChildProcess child;
  EXPECT_FALSE(child.start(missing.string(), {}, &why));
  const platform::ProgramRun notRun = platform::runCaptured(missing.string(), {});
  EXPECT_FALSE(notRun.started);

  // Two megabytes on each stream, in turns: neither pipe may stall the other.
  const platform::ProgramRun run = platform::runCaptured(kChild, {"chatter", "2000000"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string(2000000, 'o'));
  EXPECT_EQ(run.errors, std::string(2000000, 'e'));

  // By its bare name on a PATH of its folder (on Windows without ".exe").
  const std::string folder = fs::path(kChild).parent_path().string();
  const std::string name = fs::path(kChild).stem().string();
  const char* saved = std::getenv("PATH");
  const std::string savedPath = saved ? saved : "";
  std::string found;
  platform::setEnvironmentVariable("PATH", folder.c_str());
  EXPECT_TRUE(platform::findProgram(name, &found));
  EXPECT_FALSE(platform::findProgram("no-such-program", &found));
  platform::setEnvironmentVariable("PATH", savedPath.c_str());
  EXPECT_TRUE(fs::equivalent(found, kChild)) << found;
  EXPECT_TRUE(platform::findProgram(kChild, &found));
  EXPECT_EQ(found, kChild);
  EXPECT_FALSE(platform::findProgram(missing.string(), &found));
  EXPECT_FALSE(platform::findProgram(folder, &found)) << "a folder is no program";
}

}  // namespace
