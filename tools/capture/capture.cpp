#include "capture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "capture_music.h"
#include "capture_output.h"
#include "frame_writer.h"
#include "image_sound_files.h"
#include "platform/api/process.h"
#include "png_file.h"
#include "progress_display.h"
#include "shell/frame_grab.h"

std::atomic<int> gCaptureInterrupted{0};

namespace {

constexpr int kFailure = 1;
constexpr int kBadRequest = 2;
constexpr int kLastOrderStep = 32;
// Frames held for the encoder while it catches up with a burst of cheap
// frames (0.9 MB each at 640 x 480).
constexpr int kVideoSlots = 8;

// ffmpeg reads a name with a colon as a protocol ("take1:final.mp4") and
// one with a leading dash as an option; as a file: URL every name is a
// file, whatever it holds.
std::string fileUrl(const std::string& path) { return "file:" + path; }

// H.264 at a near-transparent quality, at the preset that keeps up with
// the show (a slower one gives no smaller files of these pictures); VP9 in constant-quality mode at a
// speed setting that keeps a two-minute capture within minutes.
std::vector<std::string> videoEncodeArgs(const CaptureOptions& o, const std::string& out) {
  std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pixel_format", "rgb24",
                                   "-video_size", std::to_string(o.width) + "x" + std::to_string(o.height),
                                   "-framerate", std::to_string(o.framesPerSecond), "-i", "pipe:0", "-an"};
  if (o.format == CaptureFormat::Mp4)
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20"});
  else
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good", "-cpu-used", "4",
                             "-row-mt", "1"});
  args.insert(args.end(),
              {"-pix_fmt", "yuv420p", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-f", "nut", fileUrl(out)});
  return args;
}

// The sound as the show plays it, encoded while the pictures are drawn:
// AAC beside H.264 (in an mp4 of its own, the one container that keeps
// the encoder's delay through a copy), Opus beside VP9.
std::vector<std::string> soundEncodeArgs(const CaptureOptions& o, const std::string& out) {
  std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le",
                                   "-ar", "44100", "-ac", "2", "-i", "pipe:0", "-vn"};
  if (o.format == CaptureFormat::Mp4)
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-f", "mp4"});
  else
    args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k", "-f", "nut"});
  args.insert(args.end(), {"-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact", fileUrl(out)});
  return args;
}

// The pictures and the sound as they are, put together; no metadata that
// would differ from one run to the next.
std::vector<std::string> muxArgs(const CaptureOptions& o, const std::string& video, const std::string& sound,
                                 const std::string& out) {
  std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", fileUrl(video),
                                   "-i", fileUrl(sound), "-map", "0:v:0", "-map", "1:a:0", "-c", "copy"};
  if (o.format == CaptureFormat::Mp4)
    args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4"});
  else
    args.insert(args.end(), {"-f", "webm"});
  args.insert(args.end(), {"-map_metadata", "-1", "-fflags", "+bitexact", fileUrl(out)});
  return args;
}

// Each hold turns into a press and a release: 7:10-15.5 gives key 7 down at 10 s and up at 15.5 s.
std::vector<KeyScriptEntry> keyScript(const std::vector<HeldKey>& keys) {
  std::vector<KeyScriptEntry> script;
  for (const HeldKey& k : keys) {
    script.push_back({k.from, k.key, true});
    script.push_back({k.to, k.key, false});
  }
  return script;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "ormel-capture: %s\n", message.c_str());
  return kFailure;
}

std::string describeSpan(long frames, int fps) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld frames at %d fps (%.3f s)", frames, fps,
                static_cast<double>(frames) / fps);
  return text;
}

}  // namespace

int runCapture(const CaptureOptions& asked) {
  CaptureOptions options = asked;
  std::string why;
  std::string ffmpeg;
  if (options.format != CaptureFormat::Png &&
      !platform::findProgram(options.ffmpeg.empty() ? "ffmpeg" : options.ffmpeg, &ffmpeg)) {
    if (!options.ffmpeg.empty()) return fail(options.ffmpeg + " cannot be run");
    // No encoder: the pictures and the sound as files, named without the
    // video's extension.
    options.out.erase(options.out.rfind('.'));
    options.format = CaptureFormat::Png;
    std::fprintf(stderr, "ormel-capture: ffmpeg is not installed; writing PNG frames and %s to %s/ instead\n",
                 CaptureOutput::kSoundName, options.out.c_str());
  }
  const bool video = options.format != CaptureFormat::Png;
  const bool chosenFrames = !options.frameTimes.empty();
  const bool progress = !options.quiet;

  CaptureOutput output;
  if (!output.prepare(options.out, options.format, &why)) return fail("cannot write the output: " + why);

  // The frames kept: [first, end), or the chosen ones.
  const long first = chosenFrames ? 0 : firstFrameAtOrAfter(options.from, options.framesPerSecond);
  const long end = options.to >= 0.0 ? firstFrameAtOrAfter(options.to, options.framesPerSecond) : -1;
  std::vector<int> chosen;
  for (double t : options.frameTimes) chosen.push_back(static_cast<int>(frameShownAt(t, options.framesPerSecond)));
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

  // The sound goes to a WAV beside the frames, or to its own encoder.
  WavFile wav;
  platform::ChildProcess soundEncoder;
  std::string soundError;
  std::uint64_t soundBytes = 0;
  const bool withSound = !chosenFrames;
  if (withSound && !video && !wav.open(output.workDirectory() + "/" + CaptureOutput::kSoundName, &why))
    return fail(why);
  if (withSound && video && !soundEncoder.start(ffmpeg, soundEncodeArgs(options, output.soundPart()), &why))
    return fail(why);
  const int fps = options.framesPerSecond;
  CaptureMusic music(fps, withSound ? CaptureMusic::sampleFrameOf(first, fps) : CaptureMusic::kNoEnd,
                     end >= 0 ? CaptureMusic::sampleFrameOf(end, fps) : CaptureMusic::kNoEnd,
                     [&](const std::uint8_t* bytes, std::size_t size) {
                       soundBytes += size;
                       if (!video)
                         wav.append(bytes, size);
                       else if (soundError.empty() && !soundEncoder.write(bytes, size))
                         soundError = "ffmpeg stopped taking the sound";
                     });
  if (!music.songLoaded()) return fail("the embedded song cannot be played");
  // A span or a chosen frame the show never reaches is refused now, not
  // after the whole show has run. The show's frame count is bounded from
  // above: it ends with the frame at whose end step 32 is heard.
  const double showSeconds = music.secondsToOrderStep(kLastOrderStep);
  const long showFrames = static_cast<long>(showSeconds * fps) + 2;
  const auto pastTheEnd = [&](const char* option, double seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %g is past the end of the show, which ends at %.1f s", option, seconds,
                  showSeconds);
    fail(text);
    return kBadRequest;
  };
  if (!chosenFrames && first >= showFrames) return pastTheEnd("--from", options.from);
  for (double t : options.frameTimes)
    if (frameShownAt(t, fps) >= showFrames) return pastTheEnd("--frames", t);
  // The show stops after the last frame kept.
  const double lastSecond = chosenFrames ? static_cast<double>(chosen.back() + 1) / fps
                            : end >= 0   ? static_cast<double>(end) / fps
                                         : -1.0;
  if (progress) std::fprintf(stderr, "Building the show and running it at %dx%d, %d fps\n", options.width,
                             options.height, options.framesPerSecond);
  music.startPreRender(progress, lastSecond);

  platform::ChildProcess encoder;
  if (video && !encoder.start(ffmpeg, videoEncodeArgs(options, output.videoPart()), &why)) return fail(why);

  const long expected = chosenFrames ? static_cast<long>(chosen.size())
                        : end >= 0   ? end - first
                                     : static_cast<long>(music.secondsToOrderStep(kLastOrderStep) *
                                                         options.framesPerSecond) + 2 - first;
  FrameProgress bar(expected, progress);
  std::string frameList = "frame time effect\n";
  std::string frameError;
  long written = 0;

  // Frames are encoded while the next ones are drawn; a failed write ends
  // the show at the next frame.
  const FrameWriter::Write toEncoder = [&encoder](const FrameWriter::Frame& f, std::string* e) {
    if (encoder.write(f.rgb.data(), f.rgb.size())) return true;
    *e = "ffmpeg stopped taking frames";
    return false;
  };
  const FrameWriter::Write toPngFile = [&output](const FrameWriter::Frame& f, std::string* e) {
    return writePngRgb(output.workDirectory() + "/" + CaptureOutput::frameName(f.frame), f.width, f.height,
                       f.rgb.data(), e, PngEncoding::Fast);
  };
  // One worker feeds the encoder, so the frames reach it in order.
  FrameWriter frameWriter(video ? 1 : FrameWriter::pngWorkers(), video ? kVideoSlots : 0,
                          video ? toEncoder : toPngFile);

  FrameGrabRequest request;
  request.width = options.width;
  request.height = options.height;
  request.framesPerSecond = options.framesPerSecond;
  request.keys = keyScript(options.keys);
  request.startMusic = [&music] { music.start(); };
  request.position = [&music] { return music.endOfFrame(); };
  if (chosenFrames)
    request.frames = chosen;
  else
    request.everyFrameFrom = static_cast<int>(first);
  request.onFrame = [&](const GrabbedFrame& frame) {
    const bool ok = frameWriter.submit(frame);
    if (!video) {
      char line[64];
      std::snprintf(line, sizeof line, "%d %.6f %d\n", frame.frame,
                    static_cast<double>(frame.frame) / options.framesPerSecond, frame.effectIndex);
      frameList += line;
    }
    if (ok) ++written;
    bar.frameDone();
    return ok && soundError.empty() && gCaptureInterrupted == 0 && (end < 0 || frame.frame + 1 < end);
  };
  int status = 0;
  grabFrames(request, &status);
  music.finish();
  frameWriter.finish(&frameError);
  bar.finish();

  if (status != 0) return fail("the hidden GL window could not be opened (no GL context on this display or offscreen)");
  // An interruption, whenever it came, wins over what it made fail (an
  // encoder ended half-way) and keeps nothing.
  const auto failOrInterrupted = [](const std::string& message) {
    const int interrupted = gCaptureInterrupted;
    if (!interrupted) return fail(message);
    fail("interrupted; nothing was kept");
    return interrupted;
  };
  if (gCaptureInterrupted) return failOrInterrupted("");
  if (!frameError.empty()) return failOrInterrupted(frameError);
  if (!soundError.empty()) return failOrInterrupted(soundError);
  if (written == 0) return fail("the show ended before the first frame to keep");
  if (withSound && !video && !wav.close(&why)) return fail(why);

  if (video) {
    if (!soundEncoder.finish(&why) || !encoder.finish(&why)) return failOrInterrupted(why);
    if (!platform::runProgram(ffmpeg, muxArgs(options, output.videoPart(), output.soundPart(), output.resultPart()), &why))
      return failOrInterrupted(why);
  } else {
    std::FILE* list = std::fopen((output.workDirectory() + "/" + CaptureOutput::kFrameListName).c_str(), "wb");
    const bool listed = list && std::fwrite(frameList.data(), 1, frameList.size(), list) == frameList.size();
    if (!list || std::fclose(list) != 0 || !listed) return fail("the frame list could not be written");
  }
  if (gCaptureInterrupted) return failOrInterrupted("");
  if (!output.commit(&why)) return fail(why);

  std::string what = (chosenFrames ? std::to_string(written) + " chosen frames"
                                    : describeSpan(written, options.framesPerSecond)) +
                     ", " + std::to_string(options.width) + "x" + std::to_string(options.height);
  if (withSound) what += ", with " + std::to_string(soundBytes / platform::kSoundFrameBytes) + " sound frames";
  if (!chosenFrames && end >= 0 && first + written < end) what += " (the show ended before --to)";
  std::fprintf(stderr, "Wrote %s: %s\n", options.out.c_str(), what.c_str());
  return 0;
}
