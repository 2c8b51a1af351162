// ormel-songwav: renders the embedded soundtrack to a WAV file, tick by
// tick with the same set-up and block sizes as the streaming player, so
// the file holds what a listener of the show hears.
//
//     ormel-songwav OUT.wav [--ticks N] [--block FILE]
//
// Without --ticks it renders order steps 0 to 32 in full (the show ends
// when step 32 starts; the rest is the release tails). --block also writes
// the embedded song block's bytes to FILE.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "embedded_song.h"
#include "music/song_renderer.h"
#include "platform/runtime_rand.h"
#include "wav_header.h"
#include "wav_writer.h"

namespace {

constexpr std::uint32_t kEndOrderStep = 33;
constexpr int kBarWidth = 40;
// A sanity cap on --ticks, far beyond any song.
constexpr long kMaxTicks = 10000000;
// The bar is redrawn every this many ticks, and after the last.
constexpr std::uint32_t kProgressEveryTicks = 64;

int usage(const char* message) {
  std::fprintf(stderr, "ormel-songwav: %s\nusage: ormel-songwav OUT.wav [--ticks N] [--block FILE]\n", message);
  return 2;
}

void progress(std::uint32_t done, std::uint32_t total) {
  const int filled = static_cast<int>(static_cast<std::uint64_t>(done) * kBarWidth / total);
  std::fprintf(stderr, "\r[%.*s%*s] %3u%%", filled, "========================================", kBarWidth - filled, "",
               static_cast<unsigned>(static_cast<std::uint64_t>(done) * 100 / total));
  if (done == total) std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = nullptr;
  const char* blockPath = nullptr;
  long ticks = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ticks" || arg == "--block") {
      if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
      const char* value = argv[++i];
      if (arg == "--block") {
        blockPath = value;
        continue;
      }
      char* end = nullptr;
      ticks = std::strtol(value, &end, 10);
      if (*value == '\0' || *end != '\0' || ticks < 0 || ticks > kMaxTicks) return usage("--ticks needs a count");
    } else if (!arg.empty() && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else if (out) {
      return usage("only one output file");
    } else {
      out = argv[i];
    }
  }
  if (!out) return usage("no output file");

  const auto* block = reinterpret_cast<const std::uint8_t*>(embeddedSongData());
  const std::size_t size = embeddedSongSize();
  if (blockPath) {
    std::FILE* f = std::fopen(blockPath, "wb");
    const bool ok = f && std::fwrite(block, 1, size, f) == size;
    if (!f || std::fclose(f) != 0 || !ok) {
      std::fprintf(stderr, "ormel-songwav: cannot write %s\n", blockPath);
      return 2;
    }
  }

  // The streaming thread's runtime rand starts at seed 1; so does ours.
  platform::runtimeSrand(1);
  SongRenderer renderer(block, size);
  if (!renderer.ok()) {
    std::fprintf(stderr, "ormel-songwav: the embedded song cannot be read: %s\n", renderer.error());
    return 1;
  }
  const std::uint32_t total = ticks >= 0 ? static_cast<std::uint32_t>(ticks)
                                         : kEndOrderStep * renderer.song().ticksPerStep;
  WavWriter wav;
  if (!wav.open(out)) {
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", out);
    return 2;
  }
  const bool bar = isatty(STDERR_FILENO);
  std::vector<std::int16_t> pcm(kWavChannels * static_cast<std::size_t>(renderer.samplesPerTick()));
  bool ok = true;
  for (std::uint32_t t = 0; t < total && ok; ++t) {
    ok = wav.write(pcm.data(), renderer.renderTick(pcm.data()));
    if (bar && (t % kProgressEveryTicks == 0 || t + 1 == total)) progress(t + 1, total);
  }
  if (!wav.close() || !ok) {
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", out);
    return 2;
  }
  std::printf("%s: %u ticks, %.1f s\n", out, total,
              static_cast<double>(total) * renderer.samplesPerTick() / kWavRate);
  return 0;
}
