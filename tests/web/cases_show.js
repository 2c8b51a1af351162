// The show in real time, as a viewer sees and hears it: the click, frames,
// keys, the sound against ormel-songwav, stalls of the page, a hidden
// page, Escape and a second run, the ScriptProcessor fallback, the page
// without Web Audio, the debug lines.
'use strict';
const fs = require('fs');
const path = require('path');
const {
  check, checkNoErrors, sleep, openLoaded, pictureOf, psnrOfGrab, saveGrab, pcmRunsOf, checkRunsAreTheSong,
  framesOf, clockAheadOfMusic, kSampleRate,
} = require('./web_checks.js');

const kSoundSeconds = 6;
// Busy loops in the page, each longer than the last; the sound's lead is 1 s.
const kStallsSeconds = [0.5, 1.5, 3];
const kAfterStallSeconds = 1.2;
const kHiddenSeconds = 3;
// How far the show's clock may move against the music heard: the music's
// place is known to a tick (15 ms) and to the engine's audio blocks (WebKit
// plays in blocks of 93 ms).
const kInStepSeconds = 0.1;
// The first frame after the page is shown again moves on by no more than this.
const kFrameAfterHiddenSeconds = 0.1;
const kMinPsnr = 35;
// The desktop's frames of the hidden-page case, as finely as ormel-capture goes.
const kCaptureFps = 240;

const totalFrames = (runs) => runs.reduce((n, run) => n + run.frames, 0);
const synthLines = (lines) => lines.filter((line) => line.startsWith('synth: ')).length;

// The stalls, and how the sound and the clock came through them.
async function stallThePage(page) {
  const stalls = [];
  for (const seconds of kStallsSeconds) {
    const frames = await framesOf(page);
    stalls.push({ seconds: seconds, heardAt: frames[frames.length - 1].ticks });
    await page.evaluate((s) => {
      const until = performance.now() + s * 1000;
      while (performance.now() < until) {}
    }, seconds);
    await sleep(kAfterStallSeconds * 1000);
  }
  return stalls;
}

// Each gap in the sound after the stall it followed: [{stall, gap}] in seconds.
function gapsAfterStalls(runs, stalls, tickFrames) {
  const gaps = stalls.map((stall) => ({ stall: stall.seconds, gap: 0 }));
  for (let i = 1; i < runs.length; ++i) {
    const from = runs[i - 1].at + runs[i - 1].frames;
    const after = stalls.filter((stall) => stall.heardAt * tickFrames <= from).length - 1;
    check(after >= 0, `a gap in the sound at frame ${from}, before any stall`);
    gaps[after].gap += (runs[i].at - from) / kSampleRate;
  }
  return gaps;
}

async function run(ctx) {
  const { cases, engine, address, song, silent, withoutAudio } = ctx;
  const tickFrames = 661;
  const page = await openLoaded(engine, address + '?tap=1&size=640x480', { initScript: silent ? withoutAudio : null });
  await cases.run('the page compiles the show before the click: "click to start", titled "Ormel", no console errors', async () => {
    const state = await page.evaluate(() => ({ text: document.getElementById('overlay-text').textContent,
      load: ormelTest.load, state: ormelTest.state, title: document.title }));
    check(state.text === 'click to start', 'the overlay says ' + state.text);
    check(state.load.state === 'ready' && state.load.bytes === state.load.total && state.load.total > 0,
      'load: ' + JSON.stringify(state.load));
    check(state.state === 'idle', 'the show started before the click');
    check(state.title === 'Ormel', 'the title is ' + state.title);
    await checkNoErrors(page, 'console errors');
  });
  const through = silent || ', its sound through the AudioWorklet';
  await cases.run('after a click the show draws frames on the canvas' + through, async () => {
    await page.click('#overlay');
    await page.waitFor(() => ormelTest.frames > 60, null, 30, '60 frames');
    check(!(await page.visible('#overlay')), 'the overlay still covers the show');
    const sound = await page.evaluate(() => ({ refused: ormelTest.soundRefused, worklet: ormelTest.worklet }));
    check(sound.refused === !!silent, silent ? 'the page did not notice the missing sound' : 'Web Audio refused the sound');
    check(sound.worklet === !silent, 'the AudioWorklet does not play the sound');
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
  await cases.runUnless(engine.soundMissing, `the sound played is bit-identical to ormel-songwav (${kSoundSeconds} s)`, async () => {
    await page.waitFor((n) => ormelTest.pcm.reduce((s, c) => s + c.samples.length, 0) >= n, 2 * kSampleRate * kSoundSeconds,
      kSoundSeconds * 2, 'the sound');
    const runs = await pcmRunsOf(page);
    check(runs[0].at === 0 && runs[0].frames >= kSoundSeconds * kSampleRate, 'runs: ' + runs.map((r) => `${r.at}+${r.frames}`));
    checkRunsAreTheSong(runs, song, 'the sound');
  });
  const stallCase = `stalls of ${kStallsSeconds.join(', ')} s: the sound is the song's at its place before and after each, ` +
    'with no gap after one shorter than the lead and none longer than its stall; the clock stays with the music; ' +
    'the effect switches to 1 at order step 4 as it is heard' + silent;
  await cases.run(stallCase, async () => {
    const before = clockAheadOfMusic(await framesOf(page));
    const stalls = await stallThePage(page);
    await page.waitFor(() => ormelTest.effectIndex === 1, null, 30, 'effect 1');
    const frames = await framesOf(page);
    const after = clockAheadOfMusic(frames.slice(-30));
    const switches = await page.evaluate(() => ormelTest.switches);
    const toOne = switches.find((s) => s.effect === 1);
    check(toOne && toOne.position === 4, 'switches: ' + JSON.stringify(switches));
    check(Math.abs(after - before) <= kInStepSeconds,
      `the clock was ${before.toFixed(3)} s ahead of the music before the stalls, ${after.toFixed(3)} s after`);
    let figures = `clock ahead of the music ${before.toFixed(3)} s before, ${after.toFixed(3)} s after`;
    if (!engine.soundMissing) {
      const runs = await pcmRunsOf(page);
      checkRunsAreTheSong(runs, song, 'the sound');
      const gaps = gapsAfterStalls(runs, stalls, tickFrames);
      figures += '; gaps ' + gaps.map((g) => `${g.gap.toFixed(3)} s after ${g.stall} s`).join(', ');
      for (const { stall, gap } of gaps) {
        check(stall > 1 || gap === 0, `a gap of ${gap.toFixed(3)} s after the ${stall} s stall, which the lead covers`);
        check(gap <= stall, `a gap of ${gap.toFixed(3)} s after the ${stall} s stall`);
      }
    }
    console.log('      ' + figures);
  });
  const consoleBefore = await page.consoleLines();
  const pcmNotCompared = engine.soundMissing ? ` (its sound not compared: ${engine.soundMissing})` : '';
  await cases.run('Escape ends the show into "play again", titled "Ormel"; a second run plays from the start' + pcmNotCompared, async () => {
    await page.keyDown('Escape');
    await page.waitFor(() => ormelTest.state === 'ended', null, 10, 'the end');
    await page.keyUp('Escape');
    const ended = await page.evaluate(() => ({ status: ormelTest.exitStatus, title: document.title }));
    check(ended.status === 0, 'exit status ' + ended.status);
    check(ended.title === 'Ormel', 'the title after the show is ' + ended.title);
    check(await page.text('#overlay-text') === 'play again', 'no "play again"');
    await page.click('#overlay');
    await page.waitFor(() => ormelTest.runs === 2 && ormelTest.frames > 60, null, 30, '60 frames of run 2');
    if (!engine.soundMissing) {
      await page.waitFor(() => ormelTest.pcm.reduce((s, c) => s + c.samples.length, 0) >= 2 * 44100, null, 10, 'sound');
      const runs = await pcmRunsOf(page);
      check(runs[0].at === 0 && runs[0].frames >= kSampleRate, 'run 2 does not play from the start: ' +
        runs.map((r) => `${r.at}+${r.frames}`));
      checkRunsAreTheSong(runs, song, 'run 2');
    }
    check(await page.evaluate(() => ormelTest.effectIndex) === 0, 'run 2 does not show the lake');
    await checkNoErrors(page, 'console errors');
  });
  await page.close();

  await cases.runUnless(engine.soundMissing || engine.scriptProcessorUnsteady,
    'without an AudioWorklet a ScriptProcessor plays the sound, bit-identical to ormel-songwav (3 s)', async () => {
      const p = await openLoaded(engine, address + '?tap=1&size=640x480', { initScript: () => { delete window.AudioWorkletNode; } });
      await p.click('#overlay');
      await p.waitFor((n) => ormelTest.pcm.reduce((s, c) => s + c.samples.length, 0) >= n, 2 * kSampleRate * 3, 15, 'the sound');
      const worklet = await p.evaluate(() => ormelTest.worklet);
      const runs = await pcmRunsOf(p);
      await p.close();
      check(!worklet, 'the worklet played the sound');
      check(runs[0].at === 0 && runs[0].frames >= 3 * kSampleRate, 'runs: ' + runs.map((r) => `${r.at}+${r.frames}`));
      checkRunsAreTheSong(runs, song, 'the sound');
    });

  await cases.run('without Web Audio the show says so and runs silently on time', async () => {
    const p = await openLoaded(engine, address + '?size=640x480', { initScript: withoutAudio });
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

  await hiddenPage(ctx, synthLines(consoleBefore));
}

// The lake's first two seconds (before any credit) are drawn from the
// clock alone, so a frame there shows whether the clock stood still.
async function hiddenPage(ctx, synthLinesWithoutDebug) {
  const { cases, engine, address, song, silent, withoutAudio, desktop, workDir } = ctx;
  const page = await openLoaded(engine, address + '?tap=1&size=640x480&debug=1', { initScript: silent ? withoutAudio : null });
  const name = `a page hidden for ${kHiddenSeconds} s stands still with its music: the clock moves on by a frame's time, ` +
    'stays with the music, the sound is the song\'s without a gap, and the frame after it matches the desktop\'s' + silent;
  await cases.run(name, async () => {
    await page.click('#overlay');
    await page.waitFor(() => {
      const last = ormelTest.frameMilliseconds[ormelTest.frameMilliseconds.length - 1];
      return last && last.time > 1.0 && last.ticks > 10;
    }, null, 30, 'a second of the show, with its music');
    await page.hideFor(kHiddenSeconds);
    // Firefox takes up to 2 s to play the music again, and the clock waits
    // for it. A new tab may hide the page twice in a row: the span is from
    // the first hiding to the last showing.
    await page.waitFor(() => {
      const hidden = ormelTest.hidden;
      const shown = hidden.length && hidden[hidden.length - 1].to;
      const frames = ormelTest.frameMilliseconds;
      const stood = shown && frames.filter((f) => f.at < shown).pop().time;
      return stood && frames.filter((f) => f.at > shown && f.time > stood).length > 20;
    }, null, 10, 'the clock to move on after the page was shown again');
    await page.evaluate(() => ormelTest.grabNext());
    await page.waitFor(() => Object.keys(ormelTest.grabbed).length === 1, null, 5, 'a grabbed frame');
    const { hidden, grabbed } = await page.evaluate(() => ({
      hidden: { from: ormelTest.hidden[0].from, to: ormelTest.hidden[ormelTest.hidden.length - 1].to },
      grabbed: Number(Object.keys(ormelTest.grabbed)[0]) }));
    const frames = await framesOf(page);
    check(hidden.to - hidden.from >= 1000 * (kHiddenSeconds - 0.5), `hidden for ${hidden.to - hidden.from} ms only`);
    const beforeHiding = frames.filter((f) => f.at < hidden.from);
    const whileHidden = frames.filter((f) => f.at >= hidden.from && f.at <= hidden.to);
    const afterShown = frames.filter((f) => f.at > hidden.to);
    // Firefox draws a frame a second while the page is hidden: its clock
    // stands where the page was hidden.
    const last = beforeHiding[beforeHiding.length - 1];
    const stood = Math.max(last.time, ...whileHidden.map((f) => f.time));
    check(stood - last.time <= kFrameAfterHiddenSeconds,
      'the clock moved while the page was hidden: ' + [last, ...whileHidden].map((f) => f.time.toFixed(3)));
    const firstMove = afterShown.find((f) => f.time !== stood);
    check(firstMove && firstMove.time - stood <= kFrameAfterHiddenSeconds,
      `the first frame after the page was shown moved the clock by ${firstMove && (firstMove.time - stood).toFixed(3)} s`);
    const ahead = [clockAheadOfMusic(beforeHiding), clockAheadOfMusic(afterShown.slice(5))];
    check(Math.abs(ahead[1] - ahead[0]) <= kInStepSeconds,
      `the clock was ${ahead[0].toFixed(3)} s ahead of the music before, ${ahead[1].toFixed(3)} s after`);
    if (!engine.soundMissing) {
      const runs = await pcmRunsOf(page);
      check(runs.length === 1 && runs[0].at === 0, 'the sound has gaps: ' + runs.map((r) => `${r.at}+${r.frames}`));
      checkRunsAreTheSong(runs, song, 'the sound');
    }
    // The grabbed frame drew at the clock the frame before it reported.
    const drawnAt = frames.find((f) => f.frame === grabbed - 1).time;
    const dir = path.join(workDir, 'hidden');
    fs.rmSync(dir, { recursive: true, force: true });
    // The capture's frame nearest that time: frame n shows n / 240 s.
    const nearest = Math.round(drawnAt * kCaptureFps);
    desktop('ormel-capture', [dir, '--quiet', '--fps', String(kCaptureFps), '--size', '640x480',
      '--frames', ((nearest + 0.5) / kCaptureFps).toFixed(6)]);
    const still = path.join(dir, `frame_${String(nearest).padStart(5, '0')}.png`);
    const psnr = await psnrOfGrab(page, grabbed, still);
    await saveGrab(page, grabbed, path.join(dir, 'web.png'));
    console.log(`      hidden ${((hidden.to - hidden.from) / 1000).toFixed(2)} s; clock moved ` +
      `${(firstMove.time - stood).toFixed(3)} s after it, ahead of the music ${ahead[0].toFixed(3)} s before and ` +
      `${ahead[1].toFixed(3)} s after; the frame at ${drawnAt.toFixed(3)} s ${psnr.toFixed(2)} dB`);
    check(psnr >= kMinPsnr, `the frame after the hidden page: ${psnr.toFixed(2)} dB against the desktop's at ${drawnAt} s`);
  });
  await cases.run('with ?debug=1 the synth\'s load lines go to the console, without it none', async () => {
    const lines = synthLines(await page.consoleLines());
    check(synthLinesWithoutDebug === 0, `${synthLinesWithoutDebug} synth lines without ?debug=1`);
    check(lines > 0, 'no synth line with ?debug=1');
  });
  await page.close();
}

module.exports = { run };
