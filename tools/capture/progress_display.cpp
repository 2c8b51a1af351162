/*
 * Draws two kinds of progress line on standard error through printBar: a percentage for the music
 * pre-render, and a frame count with rate and time left. Each class asks once, when constructed,
 * whether standard error is a terminal. If it is, a carriage return redraws the line in place; if
 * not, new lines appear as tenths of the work pass. FrameProgress takes one frameDone per frame,
 * then finish, and holds no lock, so its calls must not overlap.
 */
#include "progress_display.h"

#include <algorithm>
#include <cstdio>

#include "platform/api/process.h"

namespace {

constexpr int kBarWidth = 30;
constexpr int kFileMilestones = 10;
constexpr std::chrono::milliseconds kRedrawInterval{200};

// At 0.5 this gives 15 '=', the '>' and 14 spaces; at 1.0 all 30 are '=' and no '>' is left.
void printBar(double fraction) {
  const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kBarWidth);
  std::fputc('[', stderr);
  for (int i = 0; i < kBarWidth; ++i) std::fputc(i < filled ? '=' : (i == filled ? '>' : ' '), stderr);
  std::fputc(']', stderr);
}

class TerminalPreRenderBar : public platform::ProgressWindow {
 public:
  TerminalPreRenderBar() : terminal_(platform::standardErrorIsTerminal()) { show(); }
  ~TerminalPreRenderBar() override {
    percent_ = 100;
    show();
    if (terminal_) std::fputc('\n', stderr);
  }
  void setTitle(const char*) override {}
  // The percentage counts the song's last order step past 100; the bar
  // stops at full.
  void setPercent(int percent) override {
    percent = std::min(percent, 100);
    if (percent == percent_) return;
    // Integer division makes this true only when a tenth is crossed: 19 to 20 prints, 12 to 19
    // does not, and a jump from 19 to 45 prints once.
    const bool milestone = percent / kFileMilestones != percent_ / kFileMilestones;
    percent_ = percent;
    if (terminal_ || milestone) show();
  }
  int percent() const override { return percent_; }
  void pumpMessages() override {}

 private:
  void show() {
    std::fputs(terminal_ ? "\rPre-rendering the music " : "Pre-rendering the music ", stderr);
    printBar(percent_ / 100.0);
    std::fprintf(stderr, " %3d%%", percent_);
    if (!terminal_) std::fputc('\n', stderr);
    std::fflush(stderr);
  }

  bool terminal_;
  int percent_ = 0;
};

}  // namespace

std::unique_ptr<platform::ProgressWindow> openTerminalPreRenderBar() {
  return std::make_unique<TerminalPreRenderBar>();
}

FrameProgress::FrameProgress(long total, bool enabled)
    : total_(std::max(total, 1L)), enabled_(enabled), terminal_(platform::standardErrorIsTerminal()), start_(Clock::now()) {
  nextMilestone_ = total_ / kFileMilestones;
}

void FrameProgress::frameDone() {
  // The rate counts from the first frame, after the start-up.
  if (done_++ == 0) start_ = Clock::now();
  if (!enabled_) return;
  if (terminal_) {
    const auto now = Clock::now();
    if (now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    draw(false);
  } else if (done_ >= nextMilestone_) {
    // With fewer than 10 frames the tenth rounds to 0; the minimum step of 1 then gives a line per
    // frame.
    nextMilestone_ += std::max(total_ / kFileMilestones, 1L);
    draw(false);
  }
}

void FrameProgress::finish() {
  if (!enabled_) return;
  total_ = std::max(total_, done_);
  draw(true);
}

void FrameProgress::draw(bool last) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  // The clock starts as the first frame ends, so 101 frames in 2 seconds are 100 intervals, 50
  // fps; 600 frames left then show as 0:12.
  const double rate = seconds > 0.0 ? static_cast<double>(done_ - 1) / seconds : 0.0;
  const long left = rate > 0.0 ? static_cast<long>(static_cast<double>(std::max(total_ - done_, 0L)) / rate) : 0;
  if (terminal_) std::fputc('\r', stderr);
  printBar(last ? 1.0 : static_cast<double>(done_) / static_cast<double>(total_));
  std::fprintf(stderr, " %ld/%ld frames %6.1f fps  %ld:%02ld left", done_, last ? done_ : total_, rate, left / 60,
               left % 60);
  if (terminal_) std::fputs("\033[K", stderr);  // clears what a longer line left
  if (!terminal_ || last) std::fputc('\n', stderr);
  std::fflush(stderr);
}
