// The page's reproducible runs (?fps=) against the desktop's captures:
// frames with number keys held, and the whole show's timeline and song.
'use strict';
const fs = require('fs');
const path = require('path');
const { check, checkNoErrors, openLoaded, psnrOfGrab, saveGrab, fnv16 } = require('./web_checks.js');

const kMinPsnr = 35;
// Reviewed exception, Chromium only: the loose lines' 200 additive two-pixel
// threads differ only in single pixels along their edges (SwiftShader in
// the browser and llvmpipe on the desktop place triangle edges a little
// differently at the sub-pixel level), which adds up to 32.7-33.4 dB on the
// same picture. Firefox and WebKit draw with llvmpipe, as the desktop does,
// and hold every effect to the common floor (the loose lines at 40-41 dB).
const kMinPsnrOfKeyIn = { chromium: { 2: 32 } };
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

// The effect switches of an ormel-capture frames.txt: [{frame, effect}].
function desktopSwitchesOf(framesFile) {
  const switches = [];
  let last = null;
  for (const line of fs.readFileSync(framesFile, 'utf8').split('\n')) {
    const fields = line.trim().split(/\s+/);
    if (fields.length < 3 || !/^\d+$/.test(fields[0])) continue;
    const effect = parseInt(fields[2], 10);
    if (effect !== last) switches.push({ frame: parseInt(fields[0], 10), effect: effect });
    last = effect;
  }
  return switches;
}

async function run(ctx) {
  const { cases, engine, engineName, address, song, desktop, workDir } = ctx;
  const minPsnrOfKey = kMinPsnrOfKeyIn[engineName] || {};
  const exceptions = Object.entries(minPsnrOfKey).map(([key, floor]) => `; key ${key} ${floor}`).join('');
  await cases.run(`frames with number keys held match the desktop's (PSNR >= ${kMinPsnr} dB${exceptions})`, async () => {
    const held = kHeldFrames.filter((f) => f[0] > 0);
    const keys = held.map((f) => `${f[0]}:${f[1]}-${f[2]}`).join(',');
    const times = kHeldFrames.flatMap((f) => f[3]);
    const stills = path.join(workDir, 'stills');
    fs.rmSync(stills, { recursive: true, force: true });
    desktop('ormel-capture', [stills, '--quiet', '--fps', String(kFps), '--frames', times.join(','), '--keys', keys]);
    const p = await openLoaded(engine, address + `?fps=${kFps}&keys=${keys}&grabs=${times.join(',')}&size=640x480`);
    await p.click('#overlay');
    await p.waitFor((n) => Object.keys(ormelTest.grabbed).length === n, times.length, 240, 'the grabbed frames');
    const lines = [];
    const below = [];
    for (const [key, , , grabs] of kHeldFrames) {
      const floor = minPsnrOfKey[key] || kMinPsnr;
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
    const desktopShown = desktopSwitchesOf(path.join(dir, 'frames.txt')).filter((s) => s.effect >= 0);
    const p = await openLoaded(engine, address + `?fps=${kTimelineFps}&size=64x48`);
    await p.click('#overlay');
    await p.waitFor(() => ormelTest.state === 'ended', null, 240, 'the end of the show');
    const switches = await p.evaluate(() => ormelTest.switches);
    const played = await p.evaluate((fnv) => {
      const hash = new Function('return ' + fnv)();
      let n = 0;
      let contiguous = true;
      for (const chunk of ormelTest.pcm) {
        contiguous = contiguous && chunk.at === n / 2;
        n += chunk.samples.length;
      }
      const all = new Int16Array(n);
      let at = 0;
      for (const chunk of ormelTest.pcm) {
        all.set(chunk.samples, at);
        at += chunk.samples.length;
      }
      return { count: n, contiguous: contiguous, hash: hash(all, n) };
    }, fnv16.toString());
    await p.close();
    // The show ends at order step 32, 122.8 s in: the sound up to there.
    check(played.contiguous, 'the sound played has gaps');
    check(played.count >= 2 * 44100 * 120 && played.count <= song.length, `${played.count / 2} sound frames played`);
    check(played.hash === fnv16(song, played.count), 'the sound of the whole show differs from ormel-songwav');
    const shown = switches.filter((s) => s.effect >= 0);
    check(JSON.stringify(shown.map((s) => [s.position, s.effect])) === JSON.stringify(kTimeline),
      'page: ' + JSON.stringify(shown));
    // The page plays the song in real time, the capture its pre-render,
    // whose ticks heard trail by one tick (1/66 s) by design: a switch
    // within a tick of a frame's end comes one frame earlier in the page.
    check(shown.length === desktopShown.length, 'desktop: ' + JSON.stringify(desktopShown));
    shown.forEach((s, i) => {
      const d = desktopShown[i];
      check(s.effect === d.effect && (s.frame === d.frame || s.frame === d.frame - 1),
        `switch to ${s.effect} at frame ${s.frame} in the page, to ${d.effect} at ${d.frame} on the desktop`);
    });
  });
}

module.exports = { run };
