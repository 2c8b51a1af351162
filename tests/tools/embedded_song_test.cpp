// The embedded song: it loads completely, keeps the timing the show's
// timeline counts on, and renders without clamping, without silent order
// steps before the end, and into silence once the tails have rung out.
#include <gtest/gtest.h>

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

namespace {

constexpr int kTicksPerStep = 256;
constexpr int kLastStep = 32;    // the timeline ends here
constexpr int kRenderSteps = 37; // enough for every release and echo to die away

struct StepLevels {
  float peak = 0.0f;
  double sumSquares = 0.0;
  long samples = 0;
  long clamped = 0;
  long nonZero16 = 0;  // samples that are not 0 once converted to 16 bits
};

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
    for (int tick = 0; tick < kRenderSteps * kTicksPerStep; ++tick) {
      if (tick == kLastStep * kTicksPerStep) positionBeforeLastStep_ = sequencer.orderPosition();
      sequencer.tick();
      if (tick == kLastStep * kTicksPerStep) positionAfterLastStep_ = sequencer.orderPosition();
      synth_->render(left.data(), right.data());
      StepLevels& step = (*levels_)[tick / kTicksPerStep];
      for (const auto* channel : {&left, &right}) {
        for (float x : *channel) {
          float a = std::fabs(x);
          step.peak = std::max(step.peak, a);
          step.sumSquares += static_cast<double>(x) * x;
          step.samples += 1;
          if (a >= 1.0f) step.clamped += 1;
          if (toPcm(x) != 0) step.nonZero16 += 1;
        }
      }
    }
  }
  static void TearDownTestSuite() {
    delete levels_;
    delete loaded_;
    delete synth_;
  }

  static Synth* synth_;
  static SongLoad* loaded_;
  static std::vector<StepLevels>* levels_;
  static std::uint32_t positionBeforeLastStep_;
  static std::uint32_t positionAfterLastStep_;
};

Synth* EmbeddedSong::synth_ = nullptr;
SongLoad* EmbeddedSong::loaded_ = nullptr;
std::vector<StepLevels>* EmbeddedSong::levels_ = nullptr;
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

TEST_F(EmbeddedSong, NeverClampsAndNeverFallsSilentBeforeTheEnd) {
  ASSERT_TRUE(loaded_->song);
  long clamped = 0, samples = 0;
  for (int step = 0; step < kRenderSteps; ++step) {
    const StepLevels& s = (*levels_)[step];
    clamped += s.clamped;
    samples += s.samples;
    if (step < kLastStep) {
      const double rms = std::sqrt(s.sumSquares / s.samples);
      EXPECT_GT(rms, 0.01) << "order step " << step << " is nearly silent";
    }
  }
  // At most 0.01 % of the samples may reach the synth's limit of 1.
  EXPECT_LE(clamped * 10000, samples) << clamped << " of " << samples << " samples clamped";
}

TEST_F(EmbeddedSong, FallsSilentAfterTheLastStep) {
  ASSERT_TRUE(loaded_->song);
  EXPECT_GT((*levels_)[kLastStep].nonZero16, 0) << "the tails of the last notes ring into step 32";
  EXPECT_EQ((*levels_)[kRenderSteps - 1].nonZero16, 0) << "still sounding four steps after the end";
}

}  // namespace
