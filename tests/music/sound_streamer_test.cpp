// The streamer's service passes over a virtual sound device, the
// pre-render store and the player around them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "music/music_messages.h"
#include "music/music_player.h"
#include "music/song_loader.h"
#include "music/song_renderer.h"
#include "music/sound_streamer.h"
#include "music/synth.h"
#include "music/test_songs.h"
#include "platform/virtual/virtual_sound_device.h"

namespace {

std::vector<std::string> gMessages;
// Stores the caption before the text, the reverse of the parameter order, so expected strings read
// "caption|text".
void recordMessage(const char* text, const char* caption) {
  gMessages.push_back(std::string(caption) + "|" + text);
}

class SoundStreamerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message list is global and outlives each fixture, so it is emptied here to keep one
    // test's messages out of the next.
    gMessages.clear();
    setMusicMessageSink(recordMessage);
  }
  void TearDown() override { setMusicMessageSink(nullptr); }

  // A streamer over a virtual device whose played bytes land in `heard`.
  void open(const std::vector<std::uint8_t>& block) {
    SongLoad loaded = loadSong(synth, block.data(), block.size());
    ASSERT_TRUE(loaded.song) << loaded.error;
    // The fixture keeps the song because play() and preRender() are handed a reference to it,
    // while `loaded` ends with this function.
    song = std::move(loaded.song);
    auto dev = std::make_unique<platform::VirtualSoundDevice>(
        SoundStreamer::kBufferBytes,
        [this](const std::uint8_t* bytes, std::uint32_t n) { heard.insert(heard.end(), bytes, bytes + n); });
    // The raw pointer is taken before the move below hands the device to the streamer. It lets
    // tests move the cursor and is valid only as long as that streamer keeps the device.
    device = dev.get();
    streamer = std::make_unique<SoundStreamer>(synth, std::move(dev));
  }

  // Members are destroyed in reverse order, so the streamer goes before the song and the synth it
  // was given. Keep it declared after both.
  Synth synth;
  std::unique_ptr<Song> song;
  platform::VirtualSoundDevice* device = nullptr;
  std::unique_ptr<SoundStreamer> streamer;
  std::vector<std::uint8_t> heard;
};

// Creating the streamer leaves the synth at 826 frames a block. Only play() brings it to the
// song's own 661, the tick length at tempo 125.
TEST_F(SoundStreamerTest, BlockSizeFollowsTheStagesOfPlayback) {
  open(plainTestSong(125));
  EXPECT_EQ(synth.blockSize(), 826);
  streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
  EXPECT_EQ(synth.blockSize(), 661);
}

TEST_F(SoundStreamerTest, FirstPassRendersTheLeadInWholeTicks) {
  open(plainTestSong(125));
  streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
  streamer->servicePass();
  // 176,400 bytes due / 2,644 per tick = 66 ticks; 66 - 66.7 heard: 0.
  EXPECT_EQ(streamer->sequencer().ticks(), 66u);
  EXPECT_EQ(streamer->ticksHeard(), 0u);
  streamer->servicePass();  // the cursor has not moved: nothing more due
  EXPECT_EQ(streamer->sequencer().ticks(), 66u);
}

// The first pass takes 66 * 2,644 = 174,504 of the 176,400 bytes due and carries 1,896 over. Going
// from 352,000 to 1,000 in a ring of 352,800 is an advance of 800 + 1,000 = 1,800 bytes, not a
// step back. Remainders carry from pass to pass, so the last one has just enough for a tick, with
// 8 bytes left.
TEST_F(SoundStreamerTest, PlayCursorWrapCountsAsAdvance) {
  open(plainTestSong(125));
  streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
  device->setPosition(352000);
  streamer->servicePass();  // 66 ticks, 1,896 bytes left due
  device->setPosition(1000);
  streamer->servicePass();  // + 1,800 = 3,696: one more tick, 1,052 left
  EXPECT_EQ(streamer->sequencer().ticks(), 67u);
  device->setPosition(2600);
  streamer->servicePass();  // + 1,600 = 2,652: one more
  EXPECT_EQ(streamer->sequencer().ticks(), 68u);
}

// Gives the reference render as raw bytes, the form in which the device hands over what it played,
// so the two can be compared directly.
std::vector<std::uint8_t> offlineRender(const std::vector<std::uint8_t>& block, int ticks) {
  std::vector<std::uint8_t> bytes;
  SongRenderer r(block.data(), block.size());
  std::vector<std::int16_t> tick(2 * static_cast<std::size_t>(r.samplesPerTick()));
  for (int t = 0; t < ticks; ++t) {
    const int frames = r.renderTick(tick.data());
    const auto* b = reinterpret_cast<const std::uint8_t*>(tick.data());
    bytes.insert(bytes.end(), b, b + frames * platform::kSoundFrameBytes);
  }
  return bytes;
}

TEST_F(SoundStreamerTest, ListenerHearsExactlyTheOfflineRender) {
  const std::vector<std::uint8_t> block = richTestSong();
  const std::uint32_t pass = platform::kSoundBytesPerSecond / 50;  // 20 ms
  open(block);
  streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
  // Each pass fills the ring before the device plays 3,528 bytes from it; the other order would
  // play bytes not yet written. 150 passes make 529,200 bytes, a little over 200 ticks of 2,644,
  // so 201 ticks are rendered offline and the surplus is cut off.
  for (int i = 0; i < 150; ++i) {
    streamer->servicePass();
    device->advance(pass);
  }
  ASSERT_EQ(heard.size(), 150u * pass);
  std::vector<std::uint8_t> offline = offlineRender(block, 201);
  offline.resize(heard.size());
  EXPECT_TRUE(heard == offline);
}

// The render buffers hold one block of the song's own tempo: a slow song's
// blocks are longer than those of the start tempo, a fast song's shorter,
// and either way every sample heard is the offline render's.
TEST_F(SoundStreamerTest, SlowAndFastSongsAreHeardExactlyAsRenderedOffline) {
  const std::uint32_t pass = platform::kSoundBytesPerSecond / 50;  // 20 ms
  for (const std::uint8_t tempo : {40, 250}) {
    SCOPED_TRACE(static_cast<int>(tempo));
    const std::vector<std::uint8_t> block = plainTestSong(tempo);
    // Both tempos share one fixture, so the bytes heard from the first must go before the second
    // is compared.
    heard.clear();
    open(block);
    streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
    EXPECT_EQ(synth.blockSize(), samplesPerTick(tempo));
    for (int i = 0; i < 100; ++i) {
      streamer->servicePass();
      device->advance(pass);
    }
    ASSERT_EQ(heard.size(), 100u * pass);
    // 100 passes of 20 ms are 2 s, or 88,200 frames. The division rounds down, so the extra ticks
    // make sure the offline render is at least as long as what was heard.
    std::vector<std::uint8_t> offline = offlineRender(block, 2 * 44100 / samplesPerTick(tempo) + 2);
    ASSERT_GE(offline.size(), heard.size());
    offline.resize(heard.size());
    EXPECT_TRUE(heard == offline);
    // Two silent streams would also compare equal, so this makes sure there was something to hear.
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](std::uint8_t b) { return b != 0; }));
  }
}

TEST_F(SoundStreamerTest, PreRenderedPlaybackMatchesAndEndsInSilence) {
  const std::vector<std::uint8_t> block = plainTestSong(125);
  open(block);
  // Steps 0 to 2 give 257 blocks: 256 for one whole step and one more. The 300 passes below play
  // 1,058,400 bytes, well past the 679,508 stored, so the end of the store is reached and the
  // silence after it can be checked.
  streamer->preRender(*song, 0, 2, nullptr, 16384);
  ASSERT_EQ(streamer->preRenderedBlocks(), 257u);
  streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
  for (int i = 0; i < 300; ++i) {
    streamer->servicePass();
    device->advance(platform::kSoundBytesPerSecond / 50);
  }
  const std::size_t stored = 257u * 2644u;
  ASSERT_GT(heard.size(), stored);
  std::vector<std::uint8_t> offline = offlineRender(block, 257);
  EXPECT_TRUE(std::equal(offline.begin(), offline.end(), heard.begin()));
  EXPECT_TRUE(std::any_of(offline.begin(), offline.end(), [](std::uint8_t b) { return b != 0; }));
  EXPECT_TRUE(std::all_of(heard.begin() + stored, heard.end(), [](std::uint8_t b) { return b == 0; }));
}

// The 1,896 bytes left from the first pass count too: 1,896 + 176,400 = 178,296, which holds 67
// ticks of 2,644. With the first 66 that makes 133.
TEST_F(SoundStreamerTest, TicksHeardLagsTheLead) {
  open(plainTestSong(125));
  streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
  streamer->servicePass();
  device->advance(platform::kSoundBytesPerSecond);  // one second played
  streamer->servicePass();
  // One more second due: 67 more ticks; heard = trunc(133 - 66.7).
  EXPECT_EQ(streamer->sequencer().ticks(), 133u);
  EXPECT_EQ(streamer->ticksHeard(), 66u);
}

// The sequencer has already moved on one tick when the lock fails, and the pass ends there. The
// next pass starts over with a full lead of 66 ticks, hence 1 + 66 = 67.
TEST_F(SoundStreamerTest, FailedLockLosesTheTickAndResynchronises) {
  open(plainTestSong(125));
  streamer->play(*song, 0, SoundStreamer::Streaming::Manual);
  device->setLockFails(true);
  streamer->servicePass();
  EXPECT_EQ(streamer->sequencer().ticks(), 1u);
  device->setLockFails(false);
  streamer->servicePass();  // a full lead again from the cursor
  EXPECT_EQ(streamer->sequencer().ticks(), 67u);
}

TEST_F(SoundStreamerTest, StopFreezesThePosition) {
  open(plainTestSong(125));
  streamer->play(*song, 0);  // with the thread
  streamer->stop();
  // The worker thread may have done any number of passes by now, so the test fixes no count. It
  // takes the values after stop() and checks that they stay put.
  const std::uint32_t heardAtStop = streamer->ticksHeard();
  const std::uint32_t ticksAtStop = streamer->sequencer().ticks();
  device->advance(10 * platform::kSoundBytesPerSecond);
  EXPECT_EQ(device->playedBytes(), 0u);  // the device stopped playing
  EXPECT_EQ(streamer->ticksHeard(), heardAtStop);
  EXPECT_EQ(streamer->sequencer().ticks(), ticksAtStop);
}

// Steps 0 to 22 give 21 * 256 + 1 = 5,377 blocks. Before the first pass the position is that of
// the starting step, 2 * 256 = 512. After it, the position comes from the index of the stored
// block: 65 - 66.7 is held at 0, and a second later 132 - 66.7 gives 65.
TEST_F(SoundStreamerTest, PreRenderStoresTheRangeAndPlaysIt) {
  open(plainTestSong(125));
  streamer->preRender(*song, 0, 22, nullptr, 16384);
  EXPECT_EQ(streamer->preRenderedBlocks(), 5377u);
  EXPECT_STREQ(streamer->progressTitle(), "Precalcing music... 98% done");
  EXPECT_TRUE(gMessages.empty());

  streamer->play(*song, 2, SoundStreamer::Streaming::Manual);
  EXPECT_EQ(streamer->ticksHeard(), 512u);
  streamer->servicePass();
  EXPECT_EQ(streamer->ticksHeard(), 0u);  // block 65, less the lead
  device->advance(platform::kSoundBytesPerSecond);
  streamer->servicePass();
  EXPECT_EQ(streamer->ticksHeard(), 65u);  // block index 132
}

// With room for 10 blocks the render ends early but keeps those 10, and reports it once through
// the message sink. The text is UTF-8, so its first letter takes two bytes.
TEST_F(SoundStreamerTest, PreRenderStopsWhenTheStoreIsFull) {
  open(plainTestSong(125));
  streamer->preRender(*song, 0, 22, nullptr, 10);
  EXPECT_EQ(streamer->preRenderedBlocks(), 10u);
  EXPECT_EQ(gMessages, std::vector<std::string>{"Mes!|\xC3\x96ka maxframes i precalc din fjant"});
}

TEST_F(SoundStreamerTest, PlayerOverAnUnreadableBlockRunsSilentlyOnTime) {
  std::vector<std::uint8_t> block = plainTestSong(125);
  // Half a block cannot be loaded, yet create() still returns a player with a usable song of 256
  // ticks per step. position() can also be called after destroy().
  block.resize(block.size() / 2);
  auto dev = std::make_unique<platform::VirtualSoundDevice>(SoundStreamer::kBufferBytes);
  auto player = MusicPlayer::create(block.data(), block.size(), std::move(dev), false);
  EXPECT_FALSE(player->songLoaded());
  EXPECT_EQ(player->song().ticksPerStep, 256);
  EXPECT_EQ(player->position(), 0u);
  player->destroy();
  EXPECT_EQ(player->position(), 0u);
}

}  // namespace
