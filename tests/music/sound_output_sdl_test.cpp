// The sound output of the SDL backend: the ring played through SDL audio,
// and the streamer's fallback when SDL has no audio driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/music_messages.h"
#include "music/sound_streamer.h"
#include "music/synth.h"
#include "platform/virtual/virtual_sound_device.h"
#include "platform/api/thread.h"

namespace {

std::vector<std::string> gMessages;
void recordMessage(const char* text, const char* caption) {
  gMessages.push_back(std::string(caption) + "|" + text);
}

TEST(SdlSoundDeviceTest, PlaysTheRingThroughSdl) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // tests need no speakers
  std::unique_ptr<platform::SoundDevice> dev;
  ASSERT_EQ(platform::openSoundDevice(352800, nullptr, &dev), platform::SoundOpenResult::Ok);
  EXPECT_EQ(dev->bufferSize(), 352800u);
  platform::SoundLock lock;
  ASSERT_TRUE(dev->lock(352000, 1600, &lock));
  EXPECT_EQ(lock.size[0], 800u);
  EXPECT_EQ(lock.size[1], 800u);
  dev->unlock(lock);
  dev->setPosition(0);
  ASSERT_TRUE(dev->play());
  // SDL's audio thread pulls from the ring: wait for the cursor to move.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dev->playCursor() == 0 && std::chrono::steady_clock::now() < giveUp) {
    platform::sleepMilliseconds(5);
  }
  EXPECT_GT(dev->playCursor(), 0u);
  EXPECT_EQ(dev->playCursor() % platform::kSoundFrameBytes, 0u);
  dev->stop();
}

TEST(SdlSoundStreamerTest, WithoutASoundDeviceTheClockDrivesTheCursor) {
  gMessages.clear();
  setMusicMessageSink(recordMessage);
  Synth synth;
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  const std::string driver = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::unique_ptr<SoundStreamer> s = SoundStreamer::create(nullptr, synth);
  saved ? setenv("SDL_AUDIODRIVER", driver.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(gMessages, std::vector<std::string>{"Error!|Could not create dx8 object"});
  EXPECT_NE(dynamic_cast<platform::VirtualSoundDevice*>(&s->device()), nullptr);
  setMusicMessageSink(nullptr);
}

}  // namespace
