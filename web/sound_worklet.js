// The show's sound on the audio thread: an AudioWorklet processor that
// plays the ticks the page posts to it, each at its own place in the
// stream, so that a busy page (a long frame, a stall) does not stop the
// sound while there is any left. The page's sound device
// (src/platform/web/sound_device_web.cpp) makes the node and talks to it:
//
//   to the processor    {type: 'play', tap}            playing from stream frame 0
//                       {type: 'ticks', at, samples}   16-bit stereo frames from stream frame `at` on
//                       {type: 'stop'}
//   from the processor  {type: 'origin', frame}        the context frame stream frame 0 played at
//                       {type: 'tap', at, samples}     what was played, with `tap`
//
// The stream is played on the context's clock: stream frame p plays at
// context frame origin + p, whether or not it has arrived by then. A frame
// that has not is silence (the page was held up past the lead it had
// sent), and what arrives for frames already gone is dropped, so after a
// hold-up the music goes on from where it is by the clock, as a sound
// card's ring does. No shared memory is needed: the ticks are copied over.
'use strict';

const kTapFrames = 4096;

class OrmelSoundProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];      // {at, samples} in stream order, not yet played out
    this.playing = false;
    this.origin = null;    // set by the first render quantum that has a tick to play
    this.tapping = false;
    this.tapAt = 0;
    this.tapped = new Int16Array(2 * kTapFrames);
    this.tapLength = 0;
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(message) {
    if (message.type === 'ticks') {
      this.chunks.push(message);
    } else if (message.type === 'play') {
      this.chunks = [];
      this.playing = true;
      this.origin = null;
      this.tapping = !!message.tap;
      this.tapLength = 0;
    } else if (message.type === 'stop') {
      this.flushTap();
      this.playing = false;
    }
  }

  // Played frames go out in runs of consecutive stream frames.
  tap(at, left, right) {
    if (this.tapLength > 0 && (this.tapAt + this.tapLength !== at || this.tapLength === kTapFrames)) this.flushTap();
    if (this.tapLength === 0) this.tapAt = at;
    this.tapped[2 * this.tapLength] = left;
    this.tapped[2 * this.tapLength + 1] = right;
    this.tapLength += 1;
  }

  flushTap() {
    if (this.tapLength === 0) return;
    const samples = this.tapped.slice(0, 2 * this.tapLength);
    this.port.postMessage({ type: 'tap', at: this.tapAt, samples: samples }, [samples.buffer]);
    this.tapLength = 0;
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1];
    if (this.playing && this.origin === null && this.chunks.length > 0) {
      // The stream starts with its first tick: nothing of it is lost to the
      // time the first message took.
      this.origin = currentFrame - this.chunks[0].at;
      this.port.postMessage({ type: 'origin', frame: this.origin });
    }
    if (!this.playing || this.origin === null) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    const first = currentFrame - this.origin;
    for (let i = 0; i < left.length; ++i) {
      const frame = first + i;
      const chunks = this.chunks;
      while (chunks.length > 0 && chunks[0].at + chunks[0].samples.length / 2 <= frame) chunks.shift();
      const chunk = chunks[0];
      if (chunk && chunk.at <= frame) {
        const k = 2 * (frame - chunk.at);
        const l = chunk.samples[k];
        const r = chunk.samples[k + 1];
        left[i] = l / 32768;
        right[i] = r / 32768;
        if (this.tapping) this.tap(frame, l, r);
      } else {
        left[i] = 0;
        right[i] = 0;
      }
    }
    return true;
  }
}

registerProcessor('ormel-sound', OrmelSoundProcessor);
