// ormel-capture: the show recorded frame by frame, pictures and sound in
// step, on a hidden window; see capture.h and `ormel-capture --help`.
#include <cstdio>
#include <string>

#include "capture.h"
#include "capture_options.h"
#include "music/music_messages.h"
#include "platform/api/process.h"
#include "tool_main.h"

namespace {

constexpr int kUsageError = 2;

void onInterrupt(int exitStatus) { gCaptureInterrupted = exitStatus; }

// The music's failure boxes would wait for a viewer who is not there.
void musicMessageToTerminal(const char* text, const char* caption) {
  std::fprintf(stderr, "ormel-capture: music: %s (%s)\n", text, caption);
}

}  // namespace

int main(int argc, char** argv) {
  platform::onInterrupt(onInterrupt);
  return toolMain("ormel-capture", [&] {
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, &options, &error)) {
      std::fprintf(stderr, "ormel-capture: %s\n%s", error.c_str(), captureUsage());
      return kUsageError;
    }
    if (options.help) {
      std::fputs(captureUsage(), stdout);
      return 0;
    }
    setMusicMessageSink(musicMessageToTerminal);
    return runCapture(options);
  });
}
