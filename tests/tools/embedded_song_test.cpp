// The embedded song: it loads completely, keeps the timing the show's
// timeline counts on, and renders as a finished master: no clamped sample,
// headroom below -1 dBFS, no offset over any one-second window, no silent
// order step before the end, a last step that fades and has rung out when
// the show stops, and silence after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "embedded_song.h"
#include "music/pcm.h"
#include "music/sequencer.h"
#include "music/song_loader.h"
#include "music/sound_streamer.h"
#include "music/synth.h"
#include "song_block.h"
#include "support/fnv1a.h"

namespace {

constexpr int kTicksPerStep = 256;
constexpr int kLastStep = 32;    // the timeline ends here
constexpr int kRenderSteps = 37; // enough for every release and echo to die away
constexpr int kSampleRate = 44100;
// Sums over runs of this many frames give the one-second means, a second
// being exactly 441 runs.
constexpr int kRunFrames = 100;
constexpr int kRunsPerSecond = kSampleRate / kRunFrames;
// The largest mean either channel may have over any one second.
constexpr double kMaxOffset = 0.005;
// -1 dBFS: the sample peak stays below it, leaving room for the peaks
// between samples.
constexpr float kPeakCeiling = 0.891f;
// The last quarter of the last step lies at least this far below the step
// before it: the show ends on a fade, not on a cut.
constexpr double kEndingFallDb = 6.0;
// The 50 ms before step 32, where the show stops, lie at or below this
// level: the song is over, not cut.
constexpr int kEndingFrames = kSampleRate / 20;
constexpr double kEndingCeilingDb = -60.0;

struct StepLevels {
  float peak = 0.0f;
  double sumSquares = 0.0;
  double lastQuarterSumSquares = 0.0;
  long samples = 0;
  long lastQuarterSamples = 0;
  long clamped = 0;
  long nonZero16 = 0;  // samples that are not 0 once converted to 16 bits
};

double rmsDb(double sumSquares, long samples) { return 10.0 * std::log10(sumSquares / samples); }

// The whole song rendered once, tick by tick as the player does.
class EmbeddedSong : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    synth_ = new Synth;
    loaded_ = new SongLoad(loadSong(*synth_, embeddedSongData(), embeddedSongSize()));
    if (!loaded_->song) return;
    Sequencer sequencer(*synth_);
    sequencer.setTempo(SoundStreamer::kStartTempo);  // the streamer's tempo before the song's
    sequencer.setTempo(loaded_->song->tempo);
    sequencer.reset(loaded_->song.get(), 0);
    const int n = sequencer.samplesPerTick();
    std::vector<float> left(n), right(n);
    levels_ = new std::vector<StepLevels>(kRenderSteps);
    runSums_ = new std::vector<RunSums>;
    RunSums run;
    int runFill = 0;
    const long endFrame = static_cast<long>(kLastStep) * kTicksPerStep * n;
    for (int tick = 0; tick < kRenderSteps * kTicksPerStep; ++tick) {
      if (tick == kLastStep * kTicksPerStep) positionBeforeLastStep_ = sequencer.orderPosition();
      sequencer.tick();
      if (tick == kLastStep * kTicksPerStep) positionAfterLastStep_ = sequencer.orderPosition();
      synth_->render(left.data(), right.data());
      StepLevels& step = (*levels_)[tick / kTicksPerStep];
      const bool lastQuarter = tick % kTicksPerStep >= kTicksPerStep * 3 / 4;
      for (int i = 0; i < n; ++i) {
        const long frame = static_cast<long>(tick) * n + i;
        if (frame >= endFrame - kEndingFrames && frame < endFrame) {
          endingSumSquares_ += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
        }
        for (float x : {left[i], right[i]}) {
          float a = std::fabs(x);
          step.peak = std::max(step.peak, a);
          step.sumSquares += static_cast<double>(x) * x;
          step.samples += 1;
          if (lastQuarter) {
            step.lastQuarterSumSquares += static_cast<double>(x) * x;
            step.lastQuarterSamples += 1;
          }
          if (a >= 1.0f) step.clamped += 1;
          const std::int16_t pcm = toPcm(x);
          if (pcm != 0) step.nonZero16 += 1;
          pcmHash_.addSample(pcm);
        }
        run.left += left[i];
        run.right += right[i];
        if (++runFill == kRunFrames) {
          runSums_->push_back(run);
          run = RunSums{};
          runFill = 0;
        }
      }
    }
  }
  static void TearDownTestSuite() {
    delete runSums_;
    delete levels_;
    delete loaded_;
    delete synth_;
  }

  struct RunSums {
    double left = 0.0, right = 0.0;
  };

  static Synth* synth_;
  static SongLoad* loaded_;
  static std::vector<StepLevels>* levels_;
  static std::vector<RunSums>* runSums_;  // channel sums of every kRunFrames frames
  static ormel_test::Fnv1a pcmHash_;      // of every 16-bit sample, left then right
  static double endingSumSquares_;        // of both channels over the kEndingFrames before step 32
  static std::uint32_t positionBeforeLastStep_;
  static std::uint32_t positionAfterLastStep_;
};

Synth* EmbeddedSong::synth_ = nullptr;
SongLoad* EmbeddedSong::loaded_ = nullptr;
std::vector<StepLevels>* EmbeddedSong::levels_ = nullptr;
std::vector<EmbeddedSong::RunSums>* EmbeddedSong::runSums_ = nullptr;
ormel_test::Fnv1a EmbeddedSong::pcmHash_{ormel_test::kFnvShortBasis};
double EmbeddedSong::endingSumSquares_ = 0.0;
std::uint32_t EmbeddedSong::positionBeforeLastStep_ = 0;
std::uint32_t EmbeddedSong::positionAfterLastStep_ = 0;

TEST_F(EmbeddedSong, LoadsEveryByteWithBothMagics) {
  ASSERT_TRUE(loaded_->song) << loaded_->error;
  EXPECT_EQ(loaded_->totalBytes, embeddedSongSize());
  songc::BlockSections sections;
  songc::readBlock(embeddedSongData(), embeddedSongSize(), &sections);
  EXPECT_EQ(loaded_->synthBytes, sections.synthBytes);
  const unsigned char* b = embeddedSongData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + sections.synthBytes - 4), 4), "-SNT");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + sections.synthBytes), 4), "VURT");
}

TEST_F(EmbeddedSong, KeepsTheTimelinesTiming) {
  ASSERT_TRUE(loaded_->song);
  EXPECT_EQ(samplesPerTick(loaded_->song->tempo), 661);
  EXPECT_EQ(loaded_->song->ticksPerStep, kTicksPerStep);
  // Tick 8,192 applies order step 32, the end of the show.
  EXPECT_EQ(positionBeforeLastStep_, 32u);
  EXPECT_EQ(positionAfterLastStep_, 33u);
}

// The reviewed render, whose figures docs/soundtrack.md gives (integrated
// -14.5 LUFS, true peak -1.4 dBTP, worst one-second mean 0.0020): a change
// of the song or of the synthesizer's arithmetic shows here first.
TEST_F(EmbeddedSong, RendersTheReviewedSound) {
  ASSERT_TRUE(loaded_->song);
  EXPECT_EQ(pcmHash_.value(), 0xbba67bebab793782ull) << std::hex << pcmHash_.value();
}

TEST_F(EmbeddedSong, NeverClampsAndNeverFallsSilentBeforeTheEnd) {
  ASSERT_TRUE(loaded_->song);
  for (int step = 0; step < kRenderSteps; ++step) {
    const StepLevels& s = (*levels_)[step];
    EXPECT_EQ(s.clamped, 0) << "order step " << step << " reaches the synth's limit of 1";
    EXPECT_LT(s.peak, kPeakCeiling) << "order step " << step << " has no headroom";
    if (step < kLastStep) {
      const double rms = std::sqrt(s.sumSquares / s.samples);
      EXPECT_GT(rms, 0.01) << "order step " << step << " is nearly silent";
    }
  }
}

// Every second of the render, starting at every run of frames, has a mean
// near zero on both channels: no instrument pushes the mix off centre.
TEST_F(EmbeddedSong, NoOneSecondWindowCarriesAnOffset) {
  ASSERT_TRUE(loaded_->song);
  ASSERT_GT(runSums_->size(), static_cast<std::size_t>(kRunsPerSecond));
  double left = 0.0, right = 0.0, worst = 0.0;
  std::size_t worstRun = 0;
  for (std::size_t i = 0; i < runSums_->size(); ++i) {
    left += (*runSums_)[i].left;
    right += (*runSums_)[i].right;
    if (i + 1 < static_cast<std::size_t>(kRunsPerSecond)) continue;
    const double mean = std::max(std::fabs(left), std::fabs(right)) / kSampleRate;
    if (mean > worst) {
      worst = mean;
      worstRun = i + 1 - kRunsPerSecond;
    }
    left -= (*runSums_)[i + 1 - kRunsPerSecond].left;
    right -= (*runSums_)[i + 1 - kRunsPerSecond].right;
  }
  EXPECT_LT(worst, kMaxOffset) << "the second from " << worstRun * kRunFrames / double(kSampleRate) << " s";
}

// The show ends when step 32 starts: by then the song has faded and rung
// out, and the last of the tails goes on into step 32 and dies away after it.
TEST_F(EmbeddedSong, FadesInTheLastStepAndFallsSilentAfterIt) {
  ASSERT_TRUE(loaded_->song);
  const StepLevels& before = (*levels_)[kLastStep - 2];
  const StepLevels& last = (*levels_)[kLastStep - 1];
  const double fall = rmsDb(before.sumSquares, before.samples) -
                      rmsDb(last.lastQuarterSumSquares, last.lastQuarterSamples);
  EXPECT_GE(fall, kEndingFallDb) << "the last quarter of step 31 is only " << fall << " dB below step 30";
  EXPECT_LE(rmsDb(endingSumSquares_, 2L * kEndingFrames), kEndingCeilingDb)
      << "the song still sounds when the show stops";
  EXPECT_GT((*levels_)[kLastStep].nonZero16, 0) << "the tails of the last notes ring into step 32";
  EXPECT_EQ((*levels_)[kRenderSteps - 1].nonZero16, 0) << "still sounding four steps after the end";
}

}  // namespace
