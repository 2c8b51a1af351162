// The streaming path under ThreadSanitizer: the player's thread renders
// while this thread advances the sound device and reads the music clock,
// then stops it; once over a virtual device, once through SDL's own audio
// thread (dummy driver).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "music/music_messages.h"
#include "music/music_player.h"
#include "music/sound_streamer.h"
#include "music/test_songs.h"
#include "platform/virtual/virtual_sound_device.h"
#include "platform/api/thread.h"

// No boxes in this test: messages go to standard error.
void showMusicMessage(const char* text, const char* caption) { std::fprintf(stderr, "%s: %s\n", caption, text); }
void setMusicMessageSink(MusicMessageSink) {}

namespace {

int failures = 0;
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

void virtualDevice() {
  const auto block = richTestSong();
  auto owned = std::make_unique<platform::VirtualSoundDevice>(SoundStreamer::kBufferBytes);
  platform::VirtualSoundDevice* device = owned.get();
  auto player = MusicPlayer::create(block.data(), block.size(), std::move(owned), false);
  check(player->songLoaded(), "the test song loads");
  player->start();
  std::uint32_t last = 0;
  for (int i = 0; i < 150; ++i) {  // 3 s of sound
    device->advance(platform::kSoundBytesPerSecond / 50);
    const std::uint32_t position = player->position();
    check(position >= last, "the position never goes back");
    last = position;
    platform::sleepMilliseconds(20);  // played in real time
  }
  // Wait for the thread to catch up with the played second(s).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player->streamer().ticksHeard() < 2 * 66 && std::chrono::steady_clock::now() < giveUp) {
    platform::sleepMilliseconds(5);
  }
  check(player->streamer().ticksHeard() >= 2 * 66, "ticks are heard");
  player->destroy();
}

void sdlDevice() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const auto block = plainTestSong(125);
  auto player = MusicPlayer::create(block.data(), block.size(), nullptr, false);
  player->start();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player->streamer().ticksHeard() < 10 && std::chrono::steady_clock::now() < giveUp) {
    platform::sleepMilliseconds(5);
  }
  check(player->streamer().ticksHeard() >= 10, "SDL plays the stream");
  player->destroy();
}

}  // namespace

int main() {
  virtualDevice();
  sdlDevice();
  if (failures == 0) std::printf("streaming under ThreadSanitizer: ok\n");
  return failures == 0 ? 0 : 1;
}
