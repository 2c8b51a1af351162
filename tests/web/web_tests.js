// The show's page in a real browser engine, against the desktop build.
//
//   node tests/web/web_tests.js SITE-DIR DESKTOP-BIN-DIR WORK-DIR [--browser chromium|firefox|webkit]
//
// Serves SITE-DIR on 127.0.0.1, drives one engine (engines.js: Chromium by
// default), and compares what the page does with what the desktop tools
// make in the same run: frames with number keys held (ormel-capture
// stills), the timeline (ormel-capture frames.txt) and the sound
// (ormel-songwav). Prints one line per case and closes with
// "web: N passed, M failed" (", K skipped" when a case cannot run in this
// engine; its line says why, and the silent path is tested instead).
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { launchEngine, kEngines } = require('./engines.js');
const { serve } = require('../../web/serve.js');

function parseArguments(argv) {
  const positional = [];
  let engine = 'chromium';
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--browser') engine = argv[++i];
    else positional.push(argv[i]);
  }
  if (positional.length !== 3 || !kEngines.includes(engine)) {
    console.error(`usage: node tests/web/web_tests.js SITE-DIR DESKTOP-BIN-DIR WORK-DIR [--browser ${kEngines.join('|')}]`);
    process.exit(2);
  }
  return [...positional, engine];
}

const [siteDir, binDir, workDir, engineName] = parseArguments(process.argv.slice(2));
fs.mkdirSync(workDir, { recursive: true });

const kMinPsnr = 35;
// Reviewed exception, Chromium only: the loose lines' 200 additive two-pixel
// threads differ only in single pixels along their edges (SwiftShader in
// the browser and llvmpipe on the desktop place triangle edges a little
// differently at the sub-pixel level), which adds up to 32.7-33.4 dB on the
// same picture. Firefox and WebKit draw with llvmpipe, as the desktop does,
// and hold every effect to the common floor (the loose lines at 40-41 dB).
const kMinPsnrOfKeyIn = { chromium: { 2: 32 } };
const kMinPsnrOfKey = kMinPsnrOfKeyIn[engineName] || {};
const kFps = 60;
// Three frames per effect, each effect with its number key held as a viewer
// would (the lake is the timeline's own then): [key or 0, from, to, grabs].
const kHeldFrames = [
  [0, 0, 0, [0.6, 1.0, 1.4]],
  [2, 2.0, 3.5, [2.5, 2.9, 3.3]],
  [3, 4.0, 5.5, [4.5, 4.9, 5.3]],
  [4, 6.0, 7.5, [6.5, 6.9, 7.3]],
  [5, 8.0, 9.5, [8.5, 8.9, 9.3]],
  [6, 10.0, 11.5, [10.5, 10.9, 11.3]],
  [7, 12.0, 13.5, [12.5, 12.9, 13.3]],
];
// The timeline of the show: order step heard -> effect index.
const kTimeline = [[0, 0], [4, 1], [8, 3], [12, 2], [14, 4], [22, 5], [24, 6]];
const kTimelineFps = 10;
// Seconds of sound compared in the realtime run.
const kSoundSeconds = 6;

function desktop(tool, args) {
  return execFileSync(path.join(binDir, tool), args, { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}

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

// The samples handed to Web Audio so far, brought over as base64 (a JSON
// array of numbers would be ten times the size).
async function pcmOf(page) {
  const base64 = await page.evaluate(() => {
    let text = '';
    for (const chunk of ormelTest.pcm) {
      const bytes = new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
      for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    }
    return btoa(text);
  });
  const bytes = Buffer.from(base64, 'base64');
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
}

// FNV-1a over 16-bit samples, the same in node and in the page.
function fnv16(samples, count) {
  let h = 0x811c9dc5;
  for (let i = 0; i < count; ++i) {
    h = Math.imul(h ^ (samples[i] & 0xffff), 16777619) >>> 0;
  }
  return h;
}

function firstDifference(a, b, count) {
  for (let i = 0; i < count; ++i) if (a[i] !== b[i]) return i;
  return -1;
}

async function main() {
  const cases = new Cases();
  const song = path.join(workDir, 'song.wav');
  desktop('ormel-songwav', [song]);
  const songSamples = wavSamples(song);

  const server = await new Promise((resolve) => serve(siteDir, 0, (s, address) => resolve({ s, address })));
  const engine = await launchEngine(engineName, workDir);
  console.log(`      engine: ${engineName}` + (engine.soundMissing ? `, no sound device: ${engine.soundMissing}` : ''));
  // Without a sound device the realtime page runs without Web Audio: the
  // silent path on the clock, which the cases then say they test.
  const silent = engine.soundMissing ? ` (silent path: ${engine.soundMissing})` : '';
  const withoutAudio = () => { delete window.AudioContext; };
  // Why the sound played in real time is not compared, if it is not (the
  // scripted timeline run still compares the whole song).
  const pcmNotCompared = engine.soundMissing || engine.realtimePcmUnsteady;
  try {
    // The realtime show: sound, keys, Escape, a second run.
    const page = await engine.open(server.address + '?tap=1', { initScript: silent ? withoutAudio : null });
    await cases.run('the page loads with its start overlay and no console errors', async () => {
      check(await page.text('#overlay-text') === 'click to start', 'no "click to start" overlay');
      check(await page.evaluate(() => ormelTest.state) === 'idle', 'the show started before the click');
      await checkNoErrors(page, 'console errors');
    });
    await cases.run('after a click the show draws frames on the canvas' + silent, async () => {
      await page.click('#overlay');
      await page.waitFor(() => ormelTest.frames > 60, null, 30, '60 frames');
      check(!(await page.visible('#overlay')), 'the overlay still covers the show');
      check(await page.evaluate(() => ormelTest.soundRefused) === !!silent,
        silent ? 'the page did not notice the missing sound' : 'Web Audio refused the sound');
      const picture = await pictureOf(page);
      check(picture.lit > 0.2, 'the canvas is nearly black (' + (100 * picture.lit).toFixed(1) + ' % lit)');
      check(picture.colours > 256, 'the canvas shows ' + picture.colours + ' colours, not the lake');
    });
    await cases.run('a held number key selects its effect; after release it stays until the next scene', async () => {
      await page.waitFor(() => ormelTest.position === 1, null, 10, 'order step 1');
      await page.keyDown('Digit5');
      await page.waitFor(() => ormelTest.effectIndex === 4, null, 10, 'effect 4 while 5 is held');
      await page.keyUp('Digit5');
      const frames = await page.evaluate(() => ormelTest.frames);
      await page.waitFor((n) => ormelTest.frames > n + 10, frames, 10, '10 more frames');
      const after = await page.evaluate(() => [ormelTest.effectIndex, ormelTest.position]);
      check(after[1] >= 4 || after[0] === 4, 'effect ' + after[0] + ' at order step ' + after[1]);
    });
    await cases.runUnless(pcmNotCompared, `the sound handed to Web Audio is bit-identical to ormel-songwav (${kSoundSeconds} s)`, async () => {
      await page.waitFor((n) => ormelTest.pcm.reduce((s, c) => s + c.length, 0) >= n, 2 * 44100 * kSoundSeconds,
        kSoundSeconds * 2, 'the sound');
      const heard = await pcmOf(page);
      const n = 2 * 44100 * kSoundSeconds;
      const at = firstDifference(heard, songSamples, n);
      check(at < 0, `sample ${at} (frame ${at >> 1}) differs: ${heard[at]} in the page, ${songSamples[at]} rendered`);
    });
    await cases.run('in real time the effect switches to 1 at order step 4, as the music is heard' + silent, async () => {
      await page.waitFor(() => ormelTest.effectIndex === 1, null, 30, 'effect 1');
      const switches = await page.evaluate(() => ormelTest.switches);
      const toOne = switches.find((s) => s.effect === 1);
      check(toOne && toOne.position === 4, 'switches: ' + JSON.stringify(switches));
    });
    const secondRun = 'Escape ends the show into "play again"; a second run plays from the start' +
      (pcmNotCompared ? ` (its sound not compared: ${pcmNotCompared})` : '');
    await cases.run(secondRun, async () => {
      await page.keyDown('Escape');
      await page.waitFor(() => ormelTest.state === 'ended', null, 10, 'the end');
      await page.keyUp('Escape');
      check(await page.evaluate(() => ormelTest.exitStatus) === 0, 'exit status is not 0');
      check(await page.text('#overlay-text') === 'play again', 'no "play again"');
      await page.click('#overlay');
      await page.waitFor(() => ormelTest.runs === 2 && ormelTest.frames > 60, null, 30, '60 frames of run 2');
      if (!pcmNotCompared) {
        await page.waitFor(() => ormelTest.pcm.reduce((s, c) => s + c.length, 0) >= 2 * 44100, null, 10, 'sound');
        const heard = await pcmOf(page);
        const at = firstDifference(heard, songSamples, 2 * 44100);
        check(at < 0, `run 2: sample ${at} differs`);
      }
      check(await page.evaluate(() => ormelTest.effectIndex) === 0, 'run 2 does not show the lake');
      await checkNoErrors(page, 'console errors');
    });
    const startup = await page.evaluate(() => ormelTest.startupMilliseconds);
    await page.close();

    await cases.run('without Web Audio the show says so and runs silently on time', async () => {
      const p = await engine.open(server.address, { initScript: withoutAudio });
      await p.click('#overlay');
      await p.waitFor(() => ormelTest.position >= 1, null, 20, 'order step 1 on the clock');
      const state = await p.evaluate(() => ({ refused: ormelTest.soundRefused, notices: ormelTest.notices }));
      const errors = await p.errors();
      await p.close();
      check(state.refused, 'the page did not notice the missing sound');
      check(JSON.stringify(state.notices) === JSON.stringify([{ caption: 'Error!', text: 'Could not create dx8 object' }]),
        'notices: ' + JSON.stringify(state.notices));
      check(errors.length === 0, 'page errors: ' + errors.join(' | '));
    });

    // Frames with keys held, on the page's reproducible clock and on the desktop's.
    const exceptions = Object.entries(kMinPsnrOfKey).map(([key, floor]) => `; key ${key} ${floor}`).join('');
    await cases.run(`frames with number keys held match the desktop's (PSNR >= ${kMinPsnr} dB${exceptions})`, async () => {
      const held = kHeldFrames.filter((f) => f[0] > 0);
      const keys = held.map((f) => `${f[0]}:${f[1]}-${f[2]}`).join(',');
      const times = kHeldFrames.flatMap((f) => f[3]);
      const stills = path.join(workDir, 'stills');
      fs.rmSync(stills, { recursive: true, force: true });
      desktop('ormel-capture', [stills, '--quiet', '--fps', String(kFps), '--frames', times.join(','), '--keys', keys]);
      const p = await engine.open(server.address + `?fps=${kFps}&keys=${keys}&grabs=${times.join(',')}`);
      await p.click('#overlay');
      await p.waitFor((n) => Object.keys(ormelTest.grabbed).length === n, times.length, 240, 'the grabbed frames');
      const lines = [];
      const below = [];
      for (const [key, , , grabs] of kHeldFrames) {
        const floor = kMinPsnrOfKey[key] || kMinPsnr;
        const figures = [];
        for (const t of grabs) {
          const frame = Math.floor(t * kFps + 1e-6);
          const name = String(frame).padStart(5, '0');
          const psnr = await psnrOfGrab(p, frame, path.join(stills, `frame_${name}.png`));
          await saveGrab(p, frame, path.join(stills, `web_${name}.png`));
          figures.push(`${t} s ${psnr.toFixed(2)} dB`);
          if (!(psnr >= floor)) below.push(`key ${key || '-'} at ${t} s: ${psnr.toFixed(2)} < ${floor} dB`);
        }
        lines.push(`      key ${key || '-'}: ${figures.join(', ')}`);
      }
      console.log(lines.join('\n'));
      await checkNoErrors(p, 'console errors');
      await p.close();
      check(below.length === 0, below.join('; '));
    });

    // The whole show's timeline at a low frame rate on both clocks.
    await cases.run('the effect switches at the same music positions and frames as on the desktop; the whole song is bit-identical', async () => {
      const dir = path.join(workDir, 'timeline');
      fs.rmSync(dir, { recursive: true, force: true });
      desktop('ormel-capture', [dir, '--quiet', '--fps', String(kTimelineFps), '--size', '64x48']);
      const desktopSwitches = [];
      let last = null;
      for (const line of fs.readFileSync(path.join(dir, 'frames.txt'), 'utf8').split('\n')) {
        const fields = line.trim().split(/\s+/);
        if (fields.length < 3 || !/^\d+$/.test(fields[0])) continue;
        const effect = parseInt(fields[2], 10);
        if (effect !== last) desktopSwitches.push({ frame: parseInt(fields[0], 10), effect: effect });
        last = effect;
      }
      const p = await engine.open(server.address + `?fps=${kTimelineFps}`);
      await p.click('#overlay');
      await p.waitFor(() => ormelTest.state === 'ended', null, 240, 'the end of the show');
      const switches = await p.evaluate(() => ormelTest.switches);
      const played = await p.evaluate((fnv) => {
        const hash = new Function('return ' + fnv)();
        let n = 0;
        for (const chunk of ormelTest.pcm) n += chunk.length;
        const all = new Int16Array(n);
        let at = 0;
        for (const chunk of ormelTest.pcm) { all.set(chunk, at); at += chunk.length; }
        return { count: n, hash: hash(all, n) };
      }, fnv16.toString());
      await p.close();
      // The show ends at order step 32, 122.8 s in: the sound up to there.
      check(played.count >= 2 * 44100 * 120 && played.count <= songSamples.length,
        `${played.count / 2} sound frames played`);
      check(played.hash === fnv16(songSamples, played.count), 'the sound of the whole show differs from ormel-songwav');
      const shown = switches.filter((s) => s.effect >= 0);
      check(JSON.stringify(shown.map((s) => [s.position, s.effect])) === JSON.stringify(kTimeline),
        'page: ' + JSON.stringify(shown));
      // The page plays the song in real time, the capture its pre-render,
      // whose ticks heard trail by one tick (1/66 s) by design: a switch
      // within a tick of a frame's end comes one frame earlier in the page.
      const desktopShown = desktopSwitches.filter((s) => s.effect >= 0);
      check(shown.length === desktopShown.length, 'desktop: ' + JSON.stringify(desktopShown));
      shown.forEach((s, i) => {
        const d = desktopShown[i];
        check(s.effect === d.effect && (s.frame === d.frame || s.frame === d.frame - 1),
          `switch to ${s.effect} at frame ${s.frame} in the page, to ${d.effect} at ${d.frame} on the desktop`);
      });
    });
    console.log(`      start-up to the first frame: ${startup === null ? '-' : startup.toFixed(0) + ' ms'}`);
  } finally {
    await engine.close();
    server.s.close();
  }
  console.log(cases.closingLine());
  process.exit(cases.failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log('web: the browser tests could not run: ' + (e && e.stack ? e.stack : e));
  console.log('web: 0 passed, 1 failed');
  process.exit(1);
});
