/*
 * Turns the command line into a CaptureOptions or a line of error text. parseCaptureOptions lets
 * CommandLine sort the arguments, hands the values to strict parsers in the unnamed namespace,
 * then settles the format from the end of OUT and checks which settings go together. The parsers
 * return false without a message; the caller words it with the offending text and leaves through
 * fail. Times turn into frame numbers in two functions that share one slack, so they agree on a
 * time that falls on a frame.
 */
#include "capture_options.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "command_line.h"

namespace {

// A frame time within this of a whole frame counts as that frame, so that
// "--to 2" at 30 fps ends after exactly 60 frames despite rounding.
constexpr double kFrameSlack = 1e-6;
// Longer than any show; keeps frame numbers well inside a long.
constexpr double kMaxSeconds = 24.0 * 3600.0;

// The name must be longer than the suffix, so a bare ".mp4" does not match. Case counts:
// "show.MP4" does not match either.
bool endsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
}

// Plain decimal numbers only: no sign, no spaces, no hex or exponent, as a
// user writes a count or a time (strtod alone would take " 5", "0x10" and
// "1e3").
bool parseInt(const std::string& text, int lo, int hi, int* value) {
  int v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, v);
  // from_chars stops quietly at the first character it cannot use: "60fps" yields 60 with stop
  // short of end, and that comparison refuses it. A leading minus it would accept, hence the
  // separate test. *value is written only once all tests pass, so a refused text leaves it as it
  // was.
  if (text.empty() || text[0] == '-' || failure != std::errc() || stop != end || v < lo || v > hi) return false;
  *value = v;
  return true;
}

bool parseSeconds(const std::string& text, double* value) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
  // The fixed format leaves an exponent unread, so "1e3" stops at the e and is refused. "inf" and
  // "nan" do parse, and a NaN would slip past the upper limit because comparing it is false;
  // isfinite stops both.
  if (text.empty() || text[0] == '-' || failure != std::errc() || stop != end || !std::isfinite(v) || v > kMaxSeconds)
    return false;
  *value = v;
  return true;
}

// Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part. The
// parsers refuse empty text, so a stray comma is reported, not skipped.
std::vector<std::string> splitList(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool parseSize(const std::string& text, int* width, int* height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  // Splitting at the first x leaves "480x2" of "640x480x2" for the height, which parseInt refuses.
  return parseInt(text.substr(0, x), 1, kMaxPictureSide, width) &&
         parseInt(text.substr(x + 1), 1, kMaxPictureSide, height);
}

// K:FROM-TO, e.g. 7:10-15.5
bool parseHeldKey(const std::string& text, HeldKey* key) {
  const std::size_t colon = text.find(':');
  const std::size_t dash = text.find('-', colon == std::string::npos ? 0 : colon);
  // In the example the colon is at 1 and the dash at 4, which cuts out "10" and "15.5". Requiring
  // the colon at 1 also proves that text[0] exists and that the key is a single character.
  if (colon != 1 || dash == std::string::npos) return false;
  if (text[0] < '1' || text[0] > '7') return false;
  key->key = text[0];
  return parseSeconds(text.substr(2, dash - 2), &key->from) && parseSeconds(text.substr(dash + 1), &key->to) &&
         key->from < key->to;
}

bool fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

}  // namespace

long firstFrameAtOrAfter(double seconds, int framesPerSecond) {
  // The slack comes off before rounding up, so a product of 60.0000000001 gives frame 60 and not
  // 61. A time between frames goes to the later one: 0.05 s at 30 fps is 1.5, so frame 2.
  return static_cast<long>(std::ceil(seconds * framesPerSecond - kFrameSlack));
}

long frameShownAt(double seconds, int framesPerSecond) {
  // Here the slack is added before rounding down, so 59.9999999999 still gives frame 60; 0.05 s at
  // 30 fps gives frame 1.
  return static_cast<long>(std::floor(seconds * framesPerSecond + kFrameSlack));
}

const char* captureUsage() {
  return "usage: ormel-capture [OPTIONS] OUT\n"
         "Runs the show on a hidden window with a fixed frame rate and records it:\n"
         "  OUT.mp4, OUT.webm   a video (H.264 or VP9) with the soundtrack, made by ffmpeg;\n"
         "                      without ffmpeg, the PNG directory OUT instead\n"
         "  any other OUT       a directory of PNG frames and soundtrack.wav\n"
         "Options:\n"
         "  --fps N             frames per second, 1 to 240 (default 60)\n"
         "  --size WxH          picture size (default 640x480; even sides for video)\n"
         "  --from SECONDS      keep only the frames from this time on (the show\n"
         "                      still runs from its start)\n"
         "  --to SECONDS        end the capture here (default: the end of the show)\n"
         "  --frames T1,T2,...  write only the frames shown at these times, as PNG\n"
         "  --keys K:A-B,...    hold number key K (1 to 7) from A to B seconds\n"
         "  --ffmpeg PROGRAM    the ffmpeg to run (default: ffmpeg on the PATH)\n"
         "  --quiet             no progress on the terminal\n"
         "  --help              this text\n"
         "  --                  the next argument is OUT, even if it starts with '-'\n"
         "Each option is given at most once; times are plain decimal seconds.\n";
}

bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, std::string* error) {
  *options = CaptureOptions{};
  const CommandLine line(argc - 1, argv + 1, {"--fps", "--size", "--from", "--to", "--frames", "--keys", "--ffmpeg"},
                         {"--quiet", "--help", "-h"});
  // Help is looked for before line.ok(), so it is shown even when other arguments are wrong. The
  // rest of the options then keep their defaults.
  if (line.has("--help") || line.has("-h")) {
    options->help = true;
    return true;
  }
  if (!line.ok()) return fail(error, line.error());
  options->quiet = line.has("--quiet");
  // An absent option has no value, so the parser is not run and the default from CaptureOptions
  // stays.
  if (const auto value = line.value("--fps"); value && !parseInt(*value, 1, kMaxFramesPerSecond, &options->framesPerSecond))
    return fail(error, "--fps needs a whole number from 1 to 240, not '" + *value + "'");
  if (const auto value = line.value("--size"); value && !parseSize(*value, &options->width, &options->height))
    return fail(error, "--size needs WIDTHxHEIGHT, each 1 to 8192, not '" + *value + "'");
  if (const auto value = line.value("--from"); value && !parseSeconds(*value, &options->from))
    return fail(error, "--from needs seconds, not '" + *value + "'");
  if (const auto value = line.value("--to"); value && !parseSeconds(*value, &options->to))
    return fail(error, "--to needs seconds, not '" + *value + "'");
  if (const auto value = line.value("--frames")) {
    // The times stay in the order given, repeats included; nothing is sorted here.
    for (const std::string& t : splitList(*value, ',')) {
      double seconds = 0.0;
      if (!parseSeconds(t, &seconds)) return fail(error, "--frames needs times in seconds, not '" + t + "'");
      options->frameTimes.push_back(seconds);
    }
  }
  if (const auto value = line.value("--keys")) {
    for (const std::string& k : splitList(*value, ',')) {
      HeldKey key{};
      if (!parseHeldKey(k, &key))
        return fail(error, "--keys needs KEY:FROM-TO with KEY 1 to 7 and FROM before TO, not '" + k + "'");
      options->keys.push_back(key);
    }
  }
  // An --ffmpeg with an empty value ends up the same as none at all.
  options->ffmpeg = line.value("--ffmpeg").value_or("");
  if (line.plain().size() > 1) return fail(error, "one output only: '" + line.plain()[0] + "' and '" + line.plain()[1] + "'");
  if (line.plain().empty() || line.plain()[0].empty()) return fail(error, "no output given");
  options->out = line.plain()[0];

  // Any other ending leaves the default Png, with OUT as a directory. The checks below depend on
  // the format, so they must follow this.
  if (endsWith(options->out, ".mp4"))
    options->format = CaptureFormat::Mp4;
  else if (endsWith(options->out, ".webm"))
    options->format = CaptureFormat::Webm;
  if (!options->frameTimes.empty()) {
    if (options->format != CaptureFormat::Png)
      return fail(error, "--frames writes PNG files: give a directory, not '" + options->out + "'");
    if (line.has("--from") || line.has("--to")) return fail(error, "--frames cannot be combined with --from or --to");
  }
  // Compares frame numbers, not seconds, because a span can be positive and still hold no frame:
  // at 60 fps, from 1.001 to 1.01 both round up to frame 61 and are refused. A negative `to` means
  // the end of the show and skips the check.
  if (options->to >= 0.0 &&
      firstFrameAtOrAfter(options->to, options->framesPerSecond) <=
          firstFrameAtOrAfter(options->from, options->framesPerSecond))
    return fail(error, "--to must leave at least one frame after --from");
  if (options->format != CaptureFormat::Png && (options->width % 2 != 0 || options->height % 2 != 0))
    return fail(error, "a video needs an even width and height; PNG frames can have any size");
  return true;
}
