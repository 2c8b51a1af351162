// pcm_span_match RECORDED.raw REFERENCE.wav SECONDS: whether a recording of
// the sound output holds the reference bit for bit over a span.
//
// The recording (raw signed 16-bit little-endian stereo at 44.1 kHz, as a
// sound server's monitor gives it) starts at some moment of the song. Each
// stretch of it is looked up in the reference (a WAV of the same format,
// from ormel-songwav) and followed while every sample agrees; a sound
// server that drops or repeats a period under load breaks a stretch, and
// the next one is looked up again. Passes when the longest stretch lasts
// at least SECONDS, the stretches follow each other in song order and
// they cover at least half of the recording from its first sound (a wrong
// sample format, rate or render matches nowhere at all); prints the
// figures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kProbeFrames = 4410;  // 0.1 s identifies the place in the song
constexpr double kMinCoverage = 0.5;

using Frames = std::vector<std::uint32_t>;  // one stereo frame, both samples

bool readFile(const char* path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

Frames framesOf(const char* data, std::size_t size) {
  Frames frames(size / 4);
  if (!frames.empty()) std::memcpy(frames.data(), data, frames.size() * 4);
  return frames;
}

// The samples of the WAV's data chunk; empty when there is none.
Frames wavFrames(const std::vector<char>& wav) {
  std::size_t at = 12;
  while (at + 8 <= wav.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, &wav[at + 4], 4);
    if (std::memcmp(&wav[at], "data", 4) == 0)
      return framesOf(&wav[at + 8], std::min<std::size_t>(size, wav.size() - at - 8));
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pcm_span_match RECORDED.raw REFERENCE.wav SECONDS\n");
    return 2;
  }
  std::vector<char> recordedBytes, referenceBytes;
  if (!readFile(argv[1], &recordedBytes) || !readFile(argv[2], &referenceBytes)) {
    std::fprintf(stderr, "pcm_span_match: cannot read the files\n");
    return 2;
  }
  const Frames recorded = framesOf(recordedBytes.data(), recordedBytes.size());
  const Frames reference = wavFrames(referenceBytes);
  const double wanted = std::atof(argv[3]);

  std::size_t at = 0;
  while (at < recorded.size() && recorded[at] == 0) ++at;
  if (recorded.size() - at < kProbeFrames) {
    std::printf("the recording holds no sound\n");
    return 1;
  }
  const std::size_t firstSound = at;
  std::size_t longest = 0, longestAt = 0, longestOffset = 0, covered = 0, lastOffset = 0;
  int stretches = 0;
  bool inOrder = true;
  while (at + kProbeFrames <= recorded.size()) {
    const std::uint32_t* probe = &recorded[at];
    std::size_t offset = 0;
    while (offset + kProbeFrames <= reference.size() &&
           (reference[offset] != probe[0] || std::memcmp(&reference[offset], probe, kProbeFrames * 4) != 0))
      ++offset;
    if (offset + kProbeFrames > reference.size()) {
      at += kProbeFrames / 10;  // not in the song: a glitch; try a little later
      continue;
    }
    std::size_t same = 0;
    while (offset + same < reference.size() && at + same < recorded.size() &&
           reference[offset + same] == recorded[at + same])
      ++same;
    ++stretches;
    covered += same;
    inOrder = inOrder && offset >= lastOffset;
    lastOffset = offset + same;
    if (same > longest) {
      longest = same;
      longestAt = at;
      longestOffset = offset;
    }
    at += same;
  }
  if (stretches == 0) {
    std::printf("the recording's sound (from %.3f s) is nowhere in the reference\n",
                static_cast<double>(firstSound) / kRate);
    return 1;
  }
  const double seconds = static_cast<double>(longest) / kRate;
  const double coverage = static_cast<double>(covered) / static_cast<double>(recorded.size() - firstSound);
  std::printf(
      "recording from %.3f s equals the reference from %.3f s for %.3f s; %d stretches%s cover %.1f %% of "
      "the sound\n",
      static_cast<double>(longestAt) / kRate, static_cast<double>(longestOffset) / kRate, seconds, stretches,
      inOrder ? " in song order" : " OUT OF ORDER", 100.0 * coverage);
  return seconds >= wanted && inOrder && coverage >= kMinCoverage ? 0 : 1;
}
