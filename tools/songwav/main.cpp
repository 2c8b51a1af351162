// ormel-songwav: renders a soundtrack to a WAV file, tick by tick with the
// same set-up and block sizes as the streaming player, so the file holds
// what a listener of the show hears.
//
//     ormel-songwav OUT.wav [--song FILE] [--ticks N] [--block FILE]
//
// The song is the embedded one, or with --song the song in FILE: a binary
// song block (it starts with "+SNT"), which must be complete as
// `ormel-songc decompile` reads it, or song source text, compiled here by
// the song compiler's own reader. Without --ticks it renders order steps 0
// to 32 in full (the show ends when step 32 starts; the rest is the
// release tails). --block also writes the song block's bytes to FILE.
// Exit status: 0 on success; 1 for a song that cannot be compiled or
// loaded, a render whose samples stop being numbers, a render past the
// 4 GiB a WAV file holds (the file then ends at the last whole tick that
// fits) or too little memory; 2 for a wrong command line or a file that
// cannot be read or written; 130 and 143 for Ctrl-C and a request to
// terminate. Every output appears under its name only when complete.

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "embedded_song.h"
#include "music/pcm.h"
#include "music/song_renderer.h"
#include "platform/api/process.h"
#include "platform/api/runtime_rand.h"
#include "read_file.h"
#include "replacing_file.h"
#include "song_block.h"
#include "song_text.h"
#include "tool_main.h"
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
constexpr int kExitBadRender = 1;
constexpr int kExitUsage = 2;
// A song block opens with the synth section's magic; anything else is read
// as source text.
constexpr char kBlockMagic[] = "+SNT";

// The exit status of an interruption, 0 while there is none.
std::atomic<int> gInterrupted{0};

int usage(const std::string& message) {
  std::fprintf(stderr, "ormel-songwav: %s\nusage: ormel-songwav OUT.wav [--song FILE] [--ticks N] [--block FILE]\n",
               message.c_str());
  return kExitUsage;
}

// The song block in `path`, compiled first when it holds source text. A
// block must be one the decompiler reads completely: no bytes after it, its
// end marker in place, every number a number.
// Returns 0, or the exit status after the message has been printed.
int songFromFile(const std::string& path, std::vector<std::uint8_t>& block) {
  std::string data, why;
  if (!readWholeFile(path, data, &why)) {
    std::fprintf(stderr, "ormel-songwav: cannot read %s\n", why.c_str());
    return kExitUsage;
  }
  try {
    if (data.compare(0, sizeof kBlockMagic - 1, kBlockMagic) == 0) {
      block.assign(data.begin(), data.end());
      songc::readBlock(block.data(), block.size());
    } else {
      block = songc::writeBlock(songc::parseSource(data));
    }
  } catch (const songc::SongError& e) {
    if (e.line() > 0)
      std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), e.line(), e.what());
    else
      std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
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

// The first sample of a block that is not a number (or infinite), or -1.
int firstNonFinite(const std::vector<float>& samples, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(samples[static_cast<std::size_t>(i)])) return i;
  return -1;
}

struct Request {
  std::string out;
  std::string songPath;   // empty: the embedded song
  std::string blockPath;  // empty: no block written
  long ticks = -1;        // -1: order steps 0 to 32
};

// Reads the command line; returns 0, or the exit status after the message.
int readRequest(int argc, char** argv, Request* request) {
  const CommandLine line(argc - 1, argv + 1, {"--ticks", "--block", "--song"});
  if (!line.ok()) return usage(line.error());
  if (line.plain().empty()) return usage("no output file");
  if (line.plain().size() > 1) return usage("only one output file: '" + line.plain()[0] + "' and '" + line.plain()[1] + "'");
  request->out = line.plain()[0];
  request->songPath = line.value("--song").value_or("");
  request->blockPath = line.value("--block").value_or("");
  if (const auto ticks = line.value("--ticks")) {
    const char* end = ticks->data() + ticks->size();
    const auto [stop, failure] = std::from_chars(ticks->data(), end, request->ticks);
    if (failure != std::errc() || stop != end || request->ticks < 0 || request->ticks > kMaxTicks)
      return usage("--ticks needs a whole number from 0 to " + std::to_string(kMaxTicks) + ", not '" + *ticks + "'");
  }
  // An output over an input would lose the input; two outputs on one file
  // would lose one of them.
  if (!request->songPath.empty() && sameFile(request->out, request->songPath))
    return usage(request->out + " is the song itself; the WAV would overwrite it");
  if (!request->blockPath.empty() && !request->songPath.empty() && sameFile(request->blockPath, request->songPath))
    return usage("--block " + request->blockPath + " is the song itself; the block would overwrite it");
  if (!request->blockPath.empty() && sameFile(request->blockPath, request->out))
    return usage("--block " + request->blockPath + " is the WAV's own name");
  return 0;
}

int render(const Request& request) {
  const auto* embedded = reinterpret_cast<const std::uint8_t*>(embeddedSongData());
  std::vector<std::uint8_t> block(embedded, embedded + embeddedSongSize());
  if (!request.songPath.empty()) {
    if (const int status = songFromFile(request.songPath, block)) return status;
  }
  std::string why;
  if (!request.blockPath.empty() && !replaceFile(request.blockPath, block.data(), block.size(), &why)) {
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", why.c_str());
    return kExitUsage;
  }

  // The streaming thread's runtime rand starts at seed 1; so does ours.
  platform::runtimeSrand(1);
  SongRenderer renderer(block.data(), block.size());
  if (!renderer.ok()) {
    std::fprintf(stderr, "ormel-songwav: %s cannot be read: %s\n",
                 request.songPath.empty() ? "the embedded song" : request.songPath.c_str(), renderer.error());
    return kExitBadSong;
  }
  const std::uint32_t total = request.ticks >= 0 ? static_cast<std::uint32_t>(request.ticks)
                                                 : kEndOrderStep * renderer.song().ticksPerStep;
  WavWriter wav;
  if (!wav.open(request.out, &why)) {
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", why.c_str());
    return kExitUsage;
  }
  const bool bar = platform::standardErrorIsTerminal();
  const int frames = renderer.samplesPerTick();
  std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
  std::vector<std::int16_t> pcm(kWavChannels * static_cast<std::size_t>(frames));
  bool written = true;
  std::uint32_t done = 0;
  for (; done < total && written && wav.fits(frames) && gInterrupted == 0; ++done) {
    renderer.renderTick(left.data(), right.data());
    const int badLeft = firstNonFinite(left, frames), badRight = firstNonFinite(right, frames);
    if (badLeft >= 0 || badRight >= 0) {
      if (bar) std::fputc('\n', stderr);
      std::fprintf(stderr, "ormel-songwav: the song's sound stops being a number at tick %u, %s channel, sample %d; nothing was kept\n",
                   done, badLeft >= 0 ? "left" : "right", badLeft >= 0 ? badLeft : badRight);
      return kExitBadRender;
    }
    interleavePcm(left.data(), right.data(), frames, pcm.data());
    written = wav.write(pcm.data(), frames);
    if (bar && (done % kProgressEveryTicks == 0 || done + 1 == total)) progress(done + 1, total);
  }
  if (const int interrupted = gInterrupted) {
    if (bar) std::fputc('\n', stderr);
    std::fprintf(stderr, "ormel-songwav: interrupted; nothing was kept\n");
    return interrupted;
  }
  const bool cut = done < total && written;
  if (!wav.close(&why)) {
    if (bar) std::fputc('\n', stderr);
    std::fprintf(stderr, "ormel-songwav: cannot write %s\n", why.c_str());
    return kExitUsage;
  }
  const double seconds = static_cast<double>(done) * frames / kWavRate;
  if (cut) {
    if (bar) std::fputc('\n', stderr);
    std::fprintf(stderr,
                 "ormel-songwav: %s holds ticks 0 to %u (%.1f s) of the %u asked for: a WAV file holds at most "
                 "4 GiB of sound\n",
                 request.out.c_str(), done - 1, seconds, total);
    return kExitBadRender;
  }
  std::printf("%s: %u ticks, %.1f s\n", request.out.c_str(), done, seconds);
  return 0;
}

void onInterrupt(int exitStatus) { gInterrupted = exitStatus; }

}  // namespace

int main(int argc, char** argv) {
  platform::onInterrupt(onInterrupt);
  return toolMain("ormel-songwav", [&] {
    Request request;
    if (const int status = readRequest(argc, argv, &request)) return status;
    return render(request);
  });
}
