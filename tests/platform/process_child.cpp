// process_child: the child the process tests start, a real program.
//
//     process_child echo ARG...        each argument as hex on standard output
//     process_child sum OUT STATUS     reads standard input to its end, writes
//                                      "BYTES CHECKSUM" to OUT, exits with STATUS
//     process_child exit STATUS        exits at once, reading nothing
//     process_child chatter BYTES      BYTES of 'o' on standard output and of
//                                      'e' on standard error, in turns
//     process_child stall PIDFILE      writes its process id to PIDFILE, then
//                                      sleeps, reading nothing, deaf to Ctrl-C
//                                      and termination requests (ten minutes
//                                      at most)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fnv1a.h"
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>  // _setmode: standard input in binary mode
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kChatterChunk = 1000;

int sum(const char* out, int status) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  // FNV-1a over every byte read.
  ormel_test::Fnv1a hash;
  std::uint64_t bytes = 0;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    hash.add(buffer, n);
    bytes += n;
  }
  std::FILE* file = std::fopen(out, "wb");
  if (!file) return 100;
  std::fprintf(file, "%llu %016llx\n", static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(hash.value()));
  std::fclose(file);
  return status;
}

// A stalled program that ignores every request to end: only a kill ends it.
int stall(const char* pidFile) {
  constexpr int kMaxSeconds = 600;
#ifdef _WIN32
  SetConsoleCtrlHandler(nullptr, TRUE);
  const unsigned long id = GetCurrentProcessId();
#else
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGINT, SIG_IGN);
  const unsigned long id = static_cast<unsigned long>(getpid());
#endif
  std::FILE* file = std::fopen(pidFile, "w");
  if (!file) return 100;
  std::fprintf(file, "%lu\n", id);
  std::fclose(file);
  for (int i = 0; i < kMaxSeconds; ++i) {
#ifdef _WIN32
    Sleep(1000);
#else
    sleep(1);
#endif
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "echo") == 0) {
    for (int i = 2; i < argc; ++i) {
      for (const char* c = argv[i]; *c; ++c) std::printf("%02x", static_cast<unsigned char>(*c));
      std::printf("-\n");  // an empty argument is a line of its own too
    }
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "sum") == 0) return sum(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "chatter") == 0) {
    const std::string out(kChatterChunk, 'o'), err(kChatterChunk, 'e');
    for (long left = std::atol(argv[2]); left > 0; left -= static_cast<long>(kChatterChunk)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      std::fwrite(err.data(), 1, err.size(), stderr);
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "stall") == 0) return stall(argv[2]);
  std::fprintf(stderr, "usage: process_child echo ARG... | sum OUT STATUS | exit STATUS | chatter BYTES | stall PIDFILE\n");
  return 2;
}
