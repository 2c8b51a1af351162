// The sound device of a page: Web Audio plays the ring.
//
// A ScriptProcessor node asks for 4096 frames at a time on the page's own
// thread, between two frames of the show; it copies them from the ring at
// the play cursor and moves the cursor on, as the desktop's audio callback
// does. No shared memory and no worklet module are needed. The page makes
// the AudioContext (44,100 Hz) in its click handler, where browsers allow
// sound, and hands it over as Module.ormelAudio; without a running one
// the device is refused and the show runs silently on the clock.
//
// Every sample handed to Web Audio also goes to Module.ormelPcmTap(int16
// frames) when the page sets it: the tests compare those with the desktop's
// rendering. A scripted run (web_backend.h) plays at its clock's pace into
// that tap only.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "platform/api/sound_device.h"
#include "platform/virtual/virtual_sound_device.h"
#include "platform/web/web_backend.h"

namespace platform {

namespace {

constexpr int kFramesPerCallback = 4096;

EM_JS(int, ormel_audio_running, (), {
  var audio = Module['ormelAudio'];
  return audio && audio.state === 'running' ? 1 : 0;
});

// cursor and playing are a uint32 and a byte in the module's memory; the
// node reads both at every callback.
EM_JS(void, ormel_audio_start, (const std::uint8_t* ring, int size, std::uint32_t* cursor, std::uint8_t* playing,
                                int framesPerCallback), {
  var audio = Module['ormelAudio'];
  var node = audio.createScriptProcessor(framesPerCallback, 0, 2);
  node.onaudioprocess = function(e) {
    var left = e.outputBuffer.getChannelData(0);
    var right = e.outputBuffer.getChannelData(1);
    var frames = left.length;
    if (!HEAPU8[playing]) {
      left.fill(0);
      right.fill(0);
      return;
    }
    var at = HEAPU32[cursor >> 2];
    var pcm = new Int16Array(2 * frames);
    for (var i = 0; i < frames; ++i) {
      var sample = (ring + at) >> 1;
      pcm[2 * i] = HEAP16[sample];
      pcm[2 * i + 1] = HEAP16[sample + 1];
      left[i] = pcm[2 * i] / 32768;
      right[i] = pcm[2 * i + 1] / 32768;
      at = (at + 4) % size;
    }
    HEAPU32[cursor >> 2] = at;
    var tap = Module['ormelPcmTap'];
    if (tap) tap(pcm);
  };
  node.connect(audio.destination);
  Module['ormelAudioNode'] = node;
});

EM_JS(void, ormel_audio_close, (), {
  var node = Module['ormelAudioNode'];
  if (node) {
    node.onaudioprocess = null;
    node.disconnect();
  }
  Module['ormelAudioNode'] = null;
});

EM_JS(void, ormel_tap_pcm, (const std::uint8_t* bytes, int size), {
  var tap = Module['ormelPcmTap'];
  if (tap) tap(new Int16Array(HEAPU8.slice(bytes, bytes + size).buffer));
});

class WebSoundDevice : public SoundDevice {
 public:
  explicit WebSoundDevice(std::uint32_t bufferBytes) : buffer_(bufferBytes, 0) {
    ormel_audio_start(buffer_.data(), static_cast<int>(buffer_.size()), &cursor_, &playing_, kFramesPerCallback);
  }
  ~WebSoundDevice() override { ormel_audio_close(); }

  std::uint32_t bufferSize() const override { return static_cast<std::uint32_t>(buffer_.size()); }
  std::uint32_t playCursor() override { return cursor_; }
  bool setPosition(std::uint32_t byte) override {
    cursor_ = byte % bufferSize();
    return true;
  }
  bool play() override {
    playing_ = 1;
    return true;
  }
  void stop() override { playing_ = 0; }
  // The node reads only between two frames, never while the show writes.
  bool lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* lock) override {
    const std::uint32_t size = bufferSize();
    if (bytes > size) return false;
    *lock = ringParts(buffer_.data(), size, offset, bytes);
    return true;
  }
  void unlock(const SoundLock&) override {}

 private:
  std::vector<std::uint8_t> buffer_;
  std::uint32_t cursor_ = 0;
  std::uint8_t playing_ = 0;
};

}  // namespace

// The page's output belongs to the page, not to the canvas.
SoundOpenResult openSoundDevice(std::uint32_t bufferBytes, void*, std::unique_ptr<SoundDevice>* device) {
  if (VirtualBackend* run = webScriptedBackend()) {
    *device = std::make_unique<VirtualSoundDevice>(
        bufferBytes, [](const std::uint8_t* bytes, std::uint32_t size) { ormel_tap_pcm(bytes, static_cast<int>(size)); },
        [run] { return run->clockSeconds(); });
    return SoundOpenResult::Ok;
  }
  if (!ormel_audio_running()) return SoundOpenResult::NoDevice;
  *device = std::make_unique<WebSoundDevice>(bufferBytes);
  return SoundOpenResult::Ok;
}

}  // namespace platform
