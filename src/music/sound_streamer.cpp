/*
 * Keeps a looping sound buffer filled with music. A service pass turns the play cursor's movement
 * into bytes due and writes whole ticks for them, either rendered on the spot or copied from
 * blocks stored beforehand, then publishes the tick now heard in an atomic. Live set-up and the
 * thread's passes share a mutex, because set-up resizes the buffers a pass renders into. A tempo
 * change has to be followed by fitBlock. Where the write position cannot be carried on, restart_
 * makes the next pass line up with the cursor again.
 */
#include "music/sound_streamer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "music/music_messages.h"
#include "music/pcm.h"
#include "music/song.h"
#include "music/synth.h"
#include "platform/virtual/virtual_sound_device.h"

namespace {

constexpr float kSamplePeriod = 0.000022675737f;

// A steady clock does not jump when the system time is set, so the silent device's cursor cannot
// jump with it.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<SoundStreamer> SoundStreamer::create(void* window, Synth& synth) {
  std::unique_ptr<platform::SoundDevice> device;
  switch (platform::openSoundDevice(kBufferBytes, window, &device)) {
    case platform::SoundOpenResult::NoDevice:
      showMusicMessage("Could not create dx8 object", "Error!");
      break;
    case platform::SoundOpenResult::NoCooperation:
      showMusicMessage("Could not set cooperative level", "Error!");
      break;
    case platform::SoundOpenResult::NoBuffer:
      showMusicMessage("secbuf", "Error!");
      break;
    case platform::SoundOpenResult::Ok:
      break;
  }
  // No output: play into silence at the pace of the clock, so the ticks
  // heard, and with them the show, still move on in time.
  if (!device) device = std::make_unique<platform::VirtualSoundDevice>(kBufferBytes, nullptr, steadySeconds);
  return std::make_unique<SoundStreamer>(synth, std::move(device));
}

// Setting the tempo also sizes the synth's block, so it comes before fitBlock, which takes over
// that size. The ring size is asked of the device because the cursor arithmetic wraps there.
SoundStreamer::SoundStreamer(Synth& synth, std::unique_ptr<platform::SoundDevice> device)
    : synth_(synth), device_(std::move(device)), sequencer_(synth) {
  sequencer_.setTempo(kStartTempo);
  fitBlock();
  bufferSize_ = device_->bufferSize();
  setLatency(kLatencyMilliseconds);
  ticksHeard_ = 0;
}

SoundStreamer::~SoundStreamer() { stop(); }

void SoundStreamer::fitBlock() {
  const std::size_t samples = static_cast<std::size_t>(sequencer_.samplesPerTick());
  left_.assign(samples, 0.0f);
  right_.assign(samples, 0.0f);
  pcm_.assign(2 * samples, 0);
}

void SoundStreamer::setLatency(int milliseconds) {
  latency_ = milliseconds;
  // Multiplying first keeps fractions of a second: 1000 ms at 176,400 bytes per second gives
  // 176,400 bytes.
  latencyBytes_ = milliseconds * platform::kSoundBytesPerSecond / 1000;
  restart_ = true;
}

void SoundStreamer::play(const Song& song, std::uint32_t startOrder, Streaming streaming) {
  song_ = &song;
  if (preRendered_) {
    readIndex_ = 0;
    ticksHeard_ = song.ticksPerStep * startOrder;
  } else {
    std::lock_guard<std::mutex> hold(busy_);
    sequencerRunning_ = true;
    sequencer_.setTempo(song.tempo);
    fitBlock();
    sequencer_.reset(&song, startOrder);
  }
  device_->setPosition(0);
  if (!device_->play()) showMusicMessage("Could not play buffer!", "Error!");
  // stop leaves this flag set, so it is cleared before a new thread starts; otherwise the loop
  // would end after one pass.
  stop_ = false;
  restart_ = true;
  if (streaming == Streaming::Thread) thread_.start([this] { streamLoop(); });
}

void SoundStreamer::stop() {
  device_->stop();
  stop_ = true;
  thread_.join();
  sequencerRunning_ = false;
}

void SoundStreamer::streamLoop() {
  do {
    // While play holds the lock the pass is skipped, not waited for, and the loop tries again
    // after its pause.
    if (busy_.try_lock()) {
      servicePass();
      busy_.unlock();
    }
    platform::sleepMilliseconds(kPassMilliseconds);
  } while (!stop_);
}

// Ticks heard = trunc((t*T - lead)/T), not below 0, with T the tick length.
void SoundStreamer::publishTicksHeard(std::uint32_t tick) {
  // At 661 samples a tick lasts about 0.01499 s. With a lead of 1000 ms, tick 100 gives (1.499 -
  // 1) / 0.01499 = 33.3, published as 33. Tick 60 comes out negative and publishes 0.
  const float tickSeconds = static_cast<float>(sequencer_.samplesPerTick()) * kSamplePeriod;
  const float heard = std::trunc((static_cast<float>(tick) * tickSeconds - static_cast<float>(latency_) * 0.001f) /
                                 tickSeconds);
  ticksHeard_ = heard > 0.0f ? static_cast<std::uint32_t>(heard) : 0u;
}

void SoundStreamer::writeTick(const std::int16_t* samples, std::uint32_t bytes, bool* locked) {
  platform::SoundLock lock;
  *locked = device_->lock(writeOffset_, bytes, &lock);
  if (!*locked) return;
  const auto* src = reinterpret_cast<const std::uint8_t*>(samples);
  // A tick that crosses the end of the ring comes as two parts: 2,644 bytes at offset 351,652 of
  // 352,800 split into 1,148 and 1,496. A null samples pointer writes silence to both.
  for (int p = 0; p < 2; ++p) {
    if (!lock.part[p]) continue;
    if (src) {
      std::memcpy(lock.part[p], src, lock.size[p]);
      src += lock.size[p];
    } else {
      std::memset(lock.part[p], 0, lock.size[p]);
    }
  }
  device_->unlock(lock);
}

// The bytes played since the last pass: the cursor's move round the ring,
// plus the whole laps it made besides, which only a device that counts its
// bytes can tell. Without them a pass held up for longer than the ring
// lasts would render that much less than was played, and the music would
// stay behind by the laps for good; with them it renders what was played
// (the ticks that fell behind the cursor are overwritten before they are
// heard) and the music goes on from where the listener is.
std::uint32_t SoundStreamer::advanceSinceLastPass(std::uint32_t cursor, std::optional<std::uint64_t> played) const {
  // The unsigned difference may wrap; adding the ring size brings it back. From 352,000 to 1,000
  // in a ring of 352,800 gives 1,800.
  std::uint32_t advance = cursor - lastPlayCursor_;
  if (cursor < lastPlayCursor_) advance += bufferSize_;
  if (advance > bufferSize_) advance = 0;
  // With 707,400 bytes played and a cursor move of 1,800, the remainder is 2 laps and advance
  // becomes 707,400. Comparing first keeps the lap subtraction from going below zero.
  if (played && lastPlayed_ && *played - *lastPlayed_ > advance) {
    const std::uint64_t laps = (*played - *lastPlayed_ - advance) / bufferSize_;
    advance += static_cast<std::uint32_t>(std::min<std::uint64_t>(laps, kMaxLapsCaughtUp) * bufferSize_);
  }
  return advance;
}

void SoundStreamer::servicePass() {
  const std::uint32_t cursor = device_->playCursor();
  const std::optional<std::uint64_t> played = device_->playedBytes();
  std::uint32_t advance = 0;
  if (restart_) {
    lastPlayCursor_ = writeOffset_ = cursor;
    bytesDue_ = static_cast<std::uint32_t>(latencyBytes_);
    restart_ = false;
  } else {
    advance = advanceSinceLastPass(cursor, played);
  }
  bytesDue_ += advance;
  lastPlayCursor_ = cursor;
  lastPlayed_ = played;

  const int samples = preRendered_ ? storedSamplesPerTick_ : sequencer_.samplesPerTick();
  const std::uint32_t tickBytes = static_cast<std::uint32_t>(samples) * platform::kSoundFrameBytes;
  // Only whole ticks are written and the rest stays due: 176,400 bytes at 2,644 per tick give 66
  // ticks and carry 1,896 over.
  const std::uint32_t ticks = bytesDue_ / tickBytes;
  for (std::uint32_t t = 0; t < ticks; ++t) {
    bool locked = false;
    if (preRendered_) {
      const std::uint32_t i = readIndex_++;
      writeTick(i < blockCount_ ? storedBlock(i) : nullptr, tickBytes, &locked);
      if (!locked) {
        // The next pass starts afresh at the cursor with the full lead due, instead of going on
        // from an offset that was not written.
        restart_ = true;
        return;
      }
      publishTicksHeard(i);
    } else {
      if (sequencerRunning_) sequencer_.tick();
      synth_.render(left_.data(), right_.data());
      interleavePcm(left_.data(), right_.data(), samples, pcm_.data());
      writeTick(pcm_.data(), tickBytes, &locked);
      if (!locked) {
        restart_ = true;
        return;
      }
      publishTicksHeard(sequencer_.ticks());
    }
    writeOffset_ = (writeOffset_ + tickBytes) % bufferSize_;
    bytesDue_ -= tickBytes;
  }
}

std::int16_t* SoundStreamer::storedBlock(std::uint32_t index) {
  const std::size_t blockSamples = 2 * static_cast<std::size_t>(storedSamplesPerTick_);
  // With 100 blocks to a chunk, block 250 is number 50 of chunk 2. At 661 frames a block holds
  // 1,322 values.
  return chunks_[index / kBlocksPerChunk].data() + (index % kBlocksPerChunk) * blockSamples;
}

void SoundStreamer::preRender(const Song& song, std::uint32_t startOrder, std::uint32_t endOrder,
                              platform::ProgressWindow* window, std::uint32_t maxBlocks) {
  chunks_.clear();
  blockCount_ = 0;
  sequencer_.setTempo(song.tempo);
  fitBlock();
  sequencer_.reset(&song, startOrder);
  storedSamplesPerTick_ = sequencer_.samplesPerTick();
  const std::size_t blockSamples = 2 * static_cast<std::size_t>(storedSamplesPerTick_);
  const std::uint32_t whole = static_cast<std::uint32_t>(song.ticksPerStep) * (endOrder - 1);

  while (sequencer_.orderPosition() < endOrder) {
    // The chunk has to exist before storedBlock points into it.
    if (blockCount_ % kBlocksPerChunk == 0) chunks_.emplace_back(blockSamples * kBlocksPerChunk);
    sequencer_.tick();
    synth_.render(left_.data(), right_.data());
    interleavePcm(left_.data(), right_.data(), storedSamplesPerTick_, storedBlock(blockCount_));
    ++blockCount_;
    if (blockCount_ == maxBlocks) {
      // The store is full: the rest of the range plays as silence.
      showMusicMessage("\xC3\x96ka maxframes i precalc din fjant", "Mes!");
      break;
    }
    if (blockCount_ % kProgressInterval == 0) {
      const std::uint32_t percent = whole ? sequencer_.ticks() * 100u / whole : 100u;
      std::snprintf(progressTitle_, sizeof progressTitle_, "Precalcing music... %d%% done", static_cast<int>(percent));
      if (window) {
        window->setTitle(progressTitle_);
        window->setPercent(static_cast<int>(percent));
      }
    }
    if (window) window->pumpMessages();
  }
  // From here on play and servicePass use the stored blocks and no longer tick the sequencer.
  preRendered_ = true;
}
