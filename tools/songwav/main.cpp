// ormel-songwav: renders a soundtrack to a WAV file, tick by tick with the
// same set-up and block sizes as the streaming player, so the file holds
// what a listener of the show hears.
//
//     ormel-songwav OUT.wav [--song FILE] [--ticks N] [--block FILE]
//
// The song is the embedded one, or with --song the song in FILE: a binary
// song block (it starts with "+SNT") or song source text, compiled here by
// the song compiler's own reader. Without --ticks it renders order steps 0
// to 32 in full (the show ends when step 32 starts; the rest is the
// release tails). --block also writes the song block's bytes to FILE.
// Exit status: 0 on success, 1 for a song that cannot be compiled or
// loaded, 2 for a wrong command line or a file that cannot be read or
// written. Every output appears under its name only when complete.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "embedded_song.h"
#include "music/song_renderer.h"
#include "platform/api/process.h"
#include "platform/api/runtime_rand.h"
#include "read_file.h"
#include "replacing_file.h"
#include "song_block.h"
#include "song_text.h"
#include "wav_header.h"
#include "wav_writer.h"

namespace {

constexpr std::uint32_t kEndOrderStep = 33;
constexpr int kBarWidth = 40;
// A sanity cap on --ticks, far beyond any song.
constexpr long kMaxTicks = 10000000;
// The bar is redrawn every this many ticks, and after the last.
constexpr std::uint32_t kProgressEveryTicks = 64;
constexpr int kExitBadSong = 1;
constexpr int kExitUsage = 2;
// A song block opens with the synth section's magic; anything else is read
// as source text.
constexpr char kBlockMagic[] = "+SNT";

int usage(const char* message) {
  std::fprintf(stderr, "ormel-songwav: %s\nusage: ormel-songwav OUT.wav [--song FILE] [--ticks N] [--block FILE]\n",
               message);
  return kExitUsage;
}

// The song block in `path`, compiled first when it holds source text.
// Returns 0, or the exit status after the message has been printed.
int songFromFile(const char* path, std::vector<std::uint8_t>& block) {
  std::string data, why;
  if (!readWholeFile(path, data, &why)) {
    std::fprintf(stderr, "ormel-songwav: cannot read %s\n", why.c_str());
    return kExitUsage;
  }
  if (data.compare(0, sizeof kBlockMagic - 1, kBlockMagic) == 0) {
    block.assign(data.begin(), data.end());
    return 0;
  }
  try {
    block = songc::writeBlock(songc::parseSource(data));
  } catch (const songc::SongError& e) {
    std::fprintf(stderr, "%s:%d: %s\n", path, e.line(), e.what());
    return kExitBadSong;
  }
  return 0;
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
  const char* songPath = nullptr;
  long ticks = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ticks" || arg == "--block" || arg == "--song") {
      if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
      const char* value = argv[++i];
      if (arg == "--block") {
        blockPath = value;
        continue;
      }
      if (arg == "--song") {
        songPath = value;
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

  const auto* embedded = reinterpret_cast<const std::uint8_t*>(embeddedSongData());
  std::vector<std::uint8_t> block(embedded, embedded + embeddedSongSize());
  if (songPath) {
    if (const int status = songFromFile(songPath, block)) return status;
  }
  std::string why;
  if (blockPath && !replaceFile(blockPath, block.data(), block.size(), &why)) {
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", why.c_str());
    return kExitUsage;
  }

  // The streaming thread's runtime rand starts at seed 1; so does ours.
  platform::runtimeSrand(1);
  SongRenderer renderer(block.data(), block.size());
  if (!renderer.ok()) {
    std::fprintf(stderr, "ormel-songwav: %s cannot be read: %s\n", songPath ? songPath : "the embedded song",
                 renderer.error());
    return kExitBadSong;
  }
  const std::uint32_t total = ticks >= 0 ? static_cast<std::uint32_t>(ticks)
                                         : kEndOrderStep * renderer.song().ticksPerStep;
  WavWriter wav;
  if (!wav.open(out, &why)) {
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", why.c_str());
    return kExitUsage;
  }
  const bool bar = platform::standardErrorIsTerminal();
  std::vector<std::int16_t> pcm(kWavChannels * static_cast<std::size_t>(renderer.samplesPerTick()));
  bool ok = true;
  for (std::uint32_t t = 0; t < total && ok; ++t) {
    ok = wav.write(pcm.data(), renderer.renderTick(pcm.data()));
    if (bar && (t % kProgressEveryTicks == 0 || t + 1 == total)) progress(t + 1, total);
  }
  if (!wav.close(&why)) {
    if (bar) std::fputc('\n', stderr);
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", why.c_str());
    return kExitUsage;
  }
  std::printf("%s: %u ticks, %.1f s\n", out, total,
              static_cast<double>(total) * renderer.samplesPerTick() / kWavRate);
  return 0;
}
