// The sound device of a page: Web Audio plays the ring.
//
// The page makes the AudioContext (44,100 Hz) in its click handler, where
// browsers allow sound, and hands it over as Module.ormelAudio, with
// Module.ormelAudioWorklet set once it has loaded sound_worklet.js into
// it. Without a running context the device is refused and the show runs
// silently on the page's clock.
//
// With the worklet, every tick the streamer writes is also posted to the
// audio thread with its place in the stream (a service pass's ticks in one
// message), and the worklet plays the
// stream on the context's clock: the play cursor is the context's time
// since the stream's first frame, so it moves on while the page is held up
// (silence once the lead that was sent has run out), and the streamer
// then renders what was played and the music goes on from where it is.
// A suspended context (a hidden page) stops the clock and the music alike.
// No shared memory and no cross-origin isolation are needed.
//
// The fallback, where a browser has no AudioWorklet, is a ScriptProcessor
// node on the page's own thread: 4096 frames a call, read from the ring at
// the cursor, which each call moves on, as the desktop's audio callback
// does. Either way a frame the streamer has not written (or has written
// over) plays as silence, never as what the ring held before.
//
// Every frame played with sound also goes to Module.ormelPcmTap(int16
// frames, first stream frame) when the page sets it: the tests compare
// those with the desktop's rendering. A scripted run (web_backend.h) plays
// at its clock's pace into that tap only.
#include <emscripten.h>

#include <vector>

#include "platform/api/sound_device.h"
#include "platform/virtual/virtual_sound_device.h"
#include "platform/web/web_backend.h"

namespace platform {

namespace {

constexpr int kScriptProcessorFrames = 4096;

EM_JS(int, ormel_audio_running, (), {
  var audio = Module['ormelAudio'];
  return audio && audio.state === 'running' ? 1 : 0;
});

// The node and its state, kept on Module.ormelSound. `end` points at the
// stream frame after the last one written (a double in the module's
// memory); the ScriptProcessor plays only frames within a ring's length
// before it.
EM_JS(void, ormel_sound_open, (const std::uint8_t* ring, int ringBytes, const double* end, int scriptFrames), {
  var audio = Module['ormelAudio'];
  var sound = {
    worklet : !!Module['ormelAudioWorklet'], playing : false, origin : null, played : 0, node : null,
    pending : [], flushing : false
  };
  var tap = function(samples, at) {
    var take = Module['ormelPcmTap'];
    if (take) take(samples, at);
  };
  if (sound.worklet) {
    sound.node = new AudioWorkletNode(audio, 'ormel-sound', {numberOfInputs : 0, outputChannelCount : [2]});
    sound.node.port.onmessage = function(e) {
      if (e.data.type === 'origin') sound.origin = e.data.frame;
      else if (e.data.type === 'tap') tap(e.data.samples, e.data.at);
    };
  } else {
    var ringFrames = ringBytes >> 2;
    sound.node = audio.createScriptProcessor(scriptFrames, 0, 2);
    sound.node.onaudioprocess = function(e) {
      var left = e.outputBuffer.getChannelData(0);
      var right = e.outputBuffer.getChannelData(1);
      var frames = left.length;
      if (!sound.playing) {
        left.fill(0);
        right.fill(0);
        return;
      }
      var written = HEAPF64[end >> 3];
      var first = sound.played;
      var pcm = new Int16Array(2 * frames);
      var from = -1, to = -1;
      for (var i = 0; i < frames; ++i) {
        var frame = first + i;
        if (frame < written && frame >= written - ringFrames) {
          var sample = (ring >> 1) + 2 * (frame % ringFrames);
          pcm[2 * i] = HEAP16[sample];
          pcm[2 * i + 1] = HEAP16[sample + 1];
          if (from < 0) from = i;
          to = i + 1;
        }
        left[i] = pcm[2 * i] / 32768;
        right[i] = pcm[2 * i + 1] / 32768;
      }
      sound.played = first + frames;
      if (from >= 0) tap(pcm.slice(2 * from, 2 * to), first + from);
    };
  }
  sound.node.connect(audio.destination);
  Module['ormelSound'] = sound;
});

// The stream frame being played: by the context's clock with the worklet,
// by the frames handed over with the ScriptProcessor.
EM_JS(double, ormel_sound_frames, (), {
  var sound = Module['ormelSound'];
  if (!sound.playing || !sound.worklet) return sound.played;
  if (sound.origin === null) return 0;
  var now = Math.round(Module['ormelAudio'].currentTime * 44100) - sound.origin;
  sound.played = Math.max(sound.played, now);
  return sound.played;
});

EM_JS(void, ormel_sound_play, (int tapping), {
  var sound = Module['ormelSound'];
  sound.playing = true;
  sound.origin = null;
  sound.played = 0;
  if (sound.worklet) sound.node.port.postMessage({type : 'play', tap : !!tapping});
});

EM_JS(void, ormel_sound_stop, (), {
  var sound = Module['ormelSound'];
  if (!sound.playing) return;
  if (sound.worklet) sound.node.port.postMessage({type : 'stop'});
  sound.playing = false;
});

// A pass's ticks go over in one message when the page's task ends, so the
// worklet gets the whole lead at once (a worklet that got it tick by tick
// while the audio thread caught up on a late start ran dry between them).
EM_JS(void, ormel_sound_post, (const std::uint8_t* bytes, int size, double at), {
  var sound = Module['ormelSound'];
  var copy = HEAPU8.slice(bytes, bytes + size);
  var last = sound.pending[sound.pending.length - 1];
  if (last && last.end === at) {
    last.parts.push(copy);
    last.size += size;
    last.end += size / 4;
  } else {
    sound.pending.push({at : at, end : at + size / 4, size : size, parts : [copy]});
  }
  if (sound.flushing) return;
  sound.flushing = true;
  queueMicrotask(function() {
    var pending = sound.pending;
    sound.pending = [];
    sound.flushing = false;
    pending.forEach(function(run) {
      var joined = new Uint8Array(run.size);
      for (var k = 0, into = 0; k < run.parts.length; into += run.parts[k].length, ++k) joined.set(run.parts[k], into);
      sound.node.port.postMessage({type : 'ticks', at : run.at, samples : new Int16Array(joined.buffer)}, [joined.buffer]);
    });
  });
});

EM_JS(int, ormel_sound_worklet, (), { return Module['ormelSound'].worklet ? 1 : 0; });

EM_JS(int, ormel_sound_tapping, (), { return Module['ormelPcmTap'] ? 1 : 0; });

EM_JS(void, ormel_sound_close, (), {
  var sound = Module['ormelSound'];
  if (!sound) return;
  if (sound.worklet) sound.node.port.onmessage = null;
  else sound.node.onaudioprocess = null;
  sound.node.disconnect();
  Module['ormelSound'] = null;
});

EM_JS(void, ormel_tap_pcm, (const std::uint8_t* bytes, int size, double at), {
  var tap = Module['ormelPcmTap'];
  if (tap) tap(new Int16Array(HEAPU8.slice(bytes, bytes + size).buffer), at);
});

class WebSoundDevice : public SoundDevice {
 public:
  explicit WebSoundDevice(std::uint32_t bufferBytes) : buffer_(bufferBytes, 0) {
    ormel_sound_open(buffer_.data(), static_cast<int>(buffer_.size()), &writtenEnd_, kScriptProcessorFrames);
    worklet_ = ormel_sound_worklet() != 0;
  }
  ~WebSoundDevice() override { ormel_sound_close(); }

  std::uint32_t bufferSize() const override { return static_cast<std::uint32_t>(buffer_.size()); }
  // The cursor and the count come from one reading of the stream's place.
  std::uint32_t playCursor() override {
    played_ = static_cast<std::uint64_t>(ormel_sound_frames()) * kSoundFrameBytes;
    return static_cast<std::uint32_t>(played_ % bufferSize());
  }
  std::optional<std::uint64_t> playedBytes() const override { return played_; }
  // The stream starts over at the byte given; play() starts it.
  bool setPosition(std::uint32_t byte) override {
    played_ = byte % bufferSize();
    written_ = played_;
    writtenEnd_ = 0.0;
    return true;
  }
  bool play() override {
    ormel_sound_play(ormel_sound_tapping());
    return true;
  }
  void stop() override { ormel_sound_stop(); }
  // The ring is read only between two frames of the show, never while it
  // is written.
  bool lock(std::uint32_t offset, std::uint32_t bytes, SoundLock* lock) override {
    const std::uint32_t size = bufferSize();
    if (bytes > size) return false;
    *lock = ringParts(buffer_.data(), size, offset, bytes);
    return true;
  }
  void unlock(const SoundLock& lock) override {
    const std::uint32_t bytes = lock.size[0] + lock.size[1];
    const std::uint64_t at = streamPlaceOf(static_cast<std::uint32_t>(lock.part[0] - buffer_.data()));
    written_ = at + bytes;
    writtenEnd_ = static_cast<double>(written_ / kSoundFrameBytes);
    if (worklet_) post(lock, at);
  }

 private:
  // The streamer writes the stream in order; a write elsewhere (after a
  // resynchronisation) lands at the first place at or after the cursor
  // that the ring offset stands for.
  std::uint64_t streamPlaceOf(std::uint32_t offset) const {
    const std::uint32_t size = bufferSize();
    if (offset == written_ % size) return written_;
    return played_ + (offset + size - played_ % size) % size;
  }

  // What lies behind the cursor would only be dropped by the worklet.
  void post(const SoundLock& lock, std::uint64_t at) {
    for (int p = 0; p < 2; ++p) {
      const std::uint64_t end = at + lock.size[p];
      if (lock.size[p] > 0 && end > played_) {
        const std::uint32_t skip = at < played_ ? static_cast<std::uint32_t>(played_ - at) : 0;
        ormel_sound_post(lock.part[p] + skip, static_cast<int>(lock.size[p] - skip),
                         static_cast<double>((at + skip) / kSoundFrameBytes));
      }
      at = end;
    }
  }

  std::vector<std::uint8_t> buffer_;
  bool worklet_ = false;
  std::uint64_t played_ = 0;   // stream bytes played, as last read
  std::uint64_t written_ = 0;  // stream bytes written
  double writtenEnd_ = 0.0;    // the same in frames, read by the ScriptProcessor
};

}  // namespace

// The page's output belongs to the page, not to the canvas. Without one
// the show still follows the music on the page's clock, which stands still
// while the page is hidden, as the music would.
SoundOpenResult openSoundDevice(std::uint32_t bufferBytes, void*, std::unique_ptr<SoundDevice>* device) {
  if (VirtualBackend* run = webScriptedBackend()) {
    std::uint64_t tapped = 0;
    *device = std::make_unique<VirtualSoundDevice>(
        bufferBytes,
        [tapped](const std::uint8_t* bytes, std::uint32_t size) mutable {
          ormel_tap_pcm(bytes, static_cast<int>(size), static_cast<double>(tapped / kSoundFrameBytes));
          tapped += size;
        },
        [run] { return run->clockSeconds(); });
    return SoundOpenResult::Ok;
  }
  if (!ormel_audio_running()) {
    *device = std::make_unique<VirtualSoundDevice>(bufferBytes, nullptr, pageClockSeconds);
    return SoundOpenResult::NoDevice;
  }
  *device = std::make_unique<WebSoundDevice>(bufferBytes);
  return SoundOpenResult::Ok;
}

}  // namespace platform
