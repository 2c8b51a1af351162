// What the browser cases share: the case counter, checks, and reading
// pictures, sound and the show's clock out of a page (window.ormelTest).
'use strict';
const fs = require('fs');

// The song's tick: 661 samples at tempo 125.
const kTickSeconds = 661 / 44100;
const kSampleRate = 44100;

class Cases {
  constructor() {
    this.passed = 0;
    this.failed = 0;
    this.skipped = 0;
  }
  skip(name, why) {
    this.skipped += 1;
    console.log('skip  ' + name + ': ' + why);
  }
  // Runs the case, or skips it when WHY_NOT is set.
  async runUnless(whyNot, name, body) {
    if (whyNot) this.skip(name, whyNot);
    else await this.run(name, body);
  }
  closingLine() {
    return `web: ${this.passed} passed, ${this.failed} failed` + (this.skipped ? `, ${this.skipped} skipped` : '');
  }
  async run(name, body) {
    try {
      await body();
      this.passed += 1;
      console.log('ok    ' + name);
    } catch (e) {
      this.failed += 1;
      console.log('FAIL  ' + name + '\n      ' + String(e && e.stack ? e.stack : e).split('\n').slice(0, 6).join('\n      '));
    }
  }
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function checkNoErrors(page, what) {
  const errors = await page.errors();
  check(errors.length === 0, what + ': ' + errors.join(' | '));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// 16-bit stereo samples of a RIFF WAVE file.
function wavSamples(file) {
  const data = fs.readFileSync(file);
  for (let at = 12; at + 8 <= data.length;) {
    const id = data.toString('ascii', at, at + 4);
    const size = data.readUInt32LE(at + 4);
    if (id === 'data') return new Int16Array(data.buffer.slice(data.byteOffset + at + 8, data.byteOffset + at + 8 + size));
    at += 8 + size + (size & 1);
  }
  throw new Error(file + ' has no data chunk');
}

// The page once it has compiled the show and says "click to start".
async function openLoaded(engine, url, options) {
  const page = await engine.open(url, options);
  await page.waitFor(() => ormelTest.load.state !== 'loading', null, 30, 'the show to load');
  return page;
}

// How much of a picture the canvas shows (a real screenshot): the share of
// lit pixels and the number of different colours (a flat clear colour has one).
async function pictureOf(page) {
  const png = await page.screenshot('#canvas');
  return page.evaluate(async (base64) => {
    const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + base64)).blob());
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const rgba = g.getImageData(0, 0, image.width, image.height).data;
    let lit = 0;
    const colours = new Set();
    for (let i = 0; i < rgba.length; i += 4) {
      if (rgba[i] + rgba[i + 1] + rgba[i + 2] > 24) lit += 1;
      colours.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
    }
    return { lit: lit / (rgba.length / 4), colours: colours.size };
  }, png.toString('base64'));
}

// PSNR (dB, RGB) of a frame the page grabbed against a desktop PNG.
async function psnrOfGrab(page, frame, pngFile) {
  const mse = await page.evaluate(async ([frame, base64]) => {
    const grab = ormelTest.grabbed[frame];
    const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + base64)).blob());
    if (!grab || grab.width !== image.width || grab.height !== image.height) return null;
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const want = g.getImageData(0, 0, image.width, image.height).data;
    let sum = 0;
    const w = grab.width, h = grab.height;
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const a = 4 * ((h - 1 - y) * w + x), b = 4 * (y * w + x);  // the grab is bottom row first
        for (let k = 0; k < 3; ++k) {
          const d = grab.rgba[a + k] - want[b + k];
          sum += d * d;
        }
      }
    }
    return sum / (3 * w * h);
  }, [frame, fs.readFileSync(pngFile).toString('base64')]);
  if (mse === null) return -1;
  return mse === 0 ? Infinity : 10 * Math.log10(255 * 255 / mse);
}

// The grab as a PNG file beside the desktop's, for review.
async function saveGrab(page, frame, file) {
  const base64 = await page.evaluate(async (frame) => {
    const grab = ormelTest.grabbed[frame];
    const c = new OffscreenCanvas(grab.width, grab.height);
    const g = c.getContext('2d');
    const image = g.createImageData(grab.width, grab.height);
    const row = 4 * grab.width;
    for (let y = 0; y < grab.height; ++y)
      image.data.set(grab.rgba.subarray((grab.height - 1 - y) * row, (grab.height - y) * row), y * row);
    g.putImageData(image, 0, 0);
    const bytes = new Uint8Array(await (await c.convertToBlob({ type: 'image/png' })).arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  }, frame);
  fs.writeFileSync(file, Buffer.from(base64, 'base64'));
}

// The sound played so far, as runs of consecutive stream frames:
// [{at, frames, samples}], brought over as base64 (a JSON array of numbers
// would be ten times the size).
async function pcmRunsOf(page) {
  const { base64, runs } = await page.evaluate(() => {
    const runs = [];
    let text = '';
    for (const chunk of ormelTest.pcm) {
      const frames = chunk.samples.length / 2;
      const last = runs[runs.length - 1];
      if (last && last.at + last.frames === chunk.at) last.frames += frames;
      else runs.push({ at: chunk.at, frames: frames });
      const bytes = new Uint8Array(chunk.samples.buffer, chunk.samples.byteOffset, chunk.samples.byteLength);
      for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    }
    return { base64: btoa(text), runs: runs };
  });
  const bytes = Buffer.from(base64, 'base64');
  const all = new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
  let offset = 0;
  for (const run of runs) {
    run.samples = all.subarray(offset, offset + 2 * run.frames);
    offset += 2 * run.frames;
  }
  return runs;
}

// Where a run first differs from the song at its place, or -1.
function firstDifferenceFromSong(run, song) {
  for (let i = 0; i < run.samples.length; ++i) if (run.samples[i] !== song[2 * run.at + i]) return i;
  return -1;
}

// Every run of sound is the song's at its place in the stream.
function checkRunsAreTheSong(runs, song, what) {
  for (const run of runs) {
    const at = firstDifferenceFromSong(run, song);
    check(at < 0, `${what}: sample ${at} of the run from frame ${run.at} differs: ` +
      `${run.samples[at]} played, ${song[2 * run.at + at]} rendered`);
  }
}

// The frames the page reported: {frame, at, time, ticks, since, effect, ms}.
function framesOf(page) {
  return page.evaluate(() => ormelTest.frameMilliseconds);
}

// How far the show's clock is ahead of the music heard, over frames that
// hear music: the median of time - ticks heard x tick.
function clockAheadOfMusic(frames) {
  const ahead = frames.filter((f) => f.ticks > 0).map((f) => f.time - f.ticks * kTickSeconds).sort((a, b) => a - b);
  check(ahead.length > 0, 'no frame heard any music');
  return ahead[ahead.length >> 1];
}

// FNV-1a over 16-bit samples, the same in node and in the page.
function fnv16(samples, count) {
  let h = 0x811c9dc5;
  for (let i = 0; i < count; ++i) {
    h = Math.imul(h ^ (samples[i] & 0xffff), 16777619) >>> 0;
  }
  return h;
}

module.exports = {
  Cases, check, checkNoErrors, sleep, wavSamples, openLoaded, pictureOf, psnrOfGrab, saveGrab, pcmRunsOf,
  checkRunsAreTheSong, framesOf, clockAheadOfMusic, fnv16, kTickSeconds, kSampleRate,
};
