// The page's own parts: its query parameters, touch and the stop
// control, the layout at many widths and the picture's size on screens of
// any pixel ratio.
'use strict';
const { check, openLoaded, sleep } = require('./web_checks.js');

// Query strings the page refuses: [query, what the notice names].
const kRefused = [
  ['fps=abc', 'fps=abc'],
  ['fps=1e9', 'fps=1e9'],
  ['fps=1000001', 'fps=1000001'],
  ['fps=0', 'fps=0'],
  ['fps=60&keys=abc', 'keys=abc'],
  ['fps=60&keys=8:1-2', 'keys=8:1-2'],
  ['fps=60&keys=2:3-1', 'keys=2:3-1'],
  ['fps=60&grabs=1,x,2', 'grabs=1,x,2'],
  ['keys=2:1-2', 'keys needs fps'],
  ['size=640', 'size=640'],
  ['size=0x480', 'size=0x480'],
  ['tap=yes', 'tap=yes'],
  ['debug=2', 'debug=2'],
];
// Grab times and the frames grabbed at 60 fps: times within one frame are
// one grab, and a time whose frame has gone by holds up none after it.
const kGrabs = [['0.5,0.5,0.51,1.0', [30, 60]], ['2,1', [60, 120]]];
// [CSS width, height, device pixel ratio, the drawing buffer the show draws at].
const kScreens = [
  [320, 568, 2, [640, 480]],
  [390, 844, 3, [1168, 876]],
  [1280, 720, 1, [912, 684]],
  [4000, 2000, 1, [2560, 1920]],
];

// Where the picture and the controls lie, in CSS pixels.
function layoutOf(page) {
  return page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
    const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    const canvas = document.getElementById('canvas');
    return {
      viewport: { width: innerWidth, height: innerHeight },
      picture: box(canvas),
      buffer: [canvas.width, canvas.height],
      controls: [...document.querySelectorAll('#keys, #controls button')].filter(shown).map((e) => ({ id: e.id, ...box(e) })),
    };
  });
}

function overlapping(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

async function run(ctx) {
  const { cases, engine, address } = ctx;
  await cases.run(`a bad query parameter gives a notice naming it, and nothing starts (${kRefused.length} queries)`, async () => {
    const wrong = [];
    for (const [query, named] of kRefused) {
      const page = await engine.open(address + '?' + query);
      const noticed = await page.evaluate(() => ormelTest.notices.map((n) => n.text));
      await page.click('#overlay');
      await sleep(100);
      const state = await page.evaluate(() => [ormelTest.state, ormelTest.runs]);
      if (!noticed.some((text) => text.includes(named))) wrong.push(`${query}: notices ${JSON.stringify(noticed)}`);
      if (state[0] !== 'idle' || state[1] !== 0) wrong.push(`${query}: the show started (${state[0]})`);
      await page.close();
    }
    check(wrong.length === 0, wrong.join('; '));
  });
  await cases.run('grab times within one frame are one grab, and none holds up the grabs after it', async () => {
    for (const [times, frames] of kGrabs) {
      const page = await openLoaded(engine, address + `?fps=60&grabs=${times}&size=64x48`);
      await page.click('#overlay');
      await page.waitFor((last) => ormelTest.frames > last, frames[frames.length - 1], 60, 'the frames');
      const grabbed = await page.evaluate(() => Object.keys(ormelTest.grabbed).map(Number).sort((a, b) => a - b));
      await page.close();
      check(JSON.stringify(grabbed) === JSON.stringify(frames), `grabs=${times}: frames ${grabbed} grabbed, not ${frames}`);
    }
  });

  await cases.runUnless(engine.touchMissing, 'a tap starts the show; the stop control ends it as Escape does, into "play again", titled "Ormel"', async () => {
    const page = await openLoaded(engine, address + '?size=640x480');
    if (!engine.viewportMissing) {
      await page.setViewport(390, 844, 2, true);
      await page.waitFor(() => window.ormelTest && ormelTest.load.state === 'ready', null, 30, 'the show to load');
    }
    await page.tap('#overlay');
    await page.waitFor(() => ormelTest.frames > 30, null, 30, '30 frames');
    check(await page.visible('#stop'), 'no stop control while the show runs');
    await page.tap('#stop');
    await page.waitFor(() => ormelTest.state === 'ended', null, 10, 'the end');
    const ended = await page.evaluate(() => ({ status: ormelTest.exitStatus, title: document.title,
      text: document.getElementById('overlay-text').textContent }));
    check(!(await page.visible('#stop')), 'the stop control stays after the show');
    await page.close();
    check(ended.status === 0 && ended.text === 'play again', 'ended: ' + JSON.stringify(ended));
    check(ended.title === 'Ormel', 'the title after the show is ' + ended.title);
  });

  const screens = kScreens.map(([w, h, r]) => `${w}x${h} at ${r}x`).join(', ');
  await cases.runUnless(engine.viewportMissing, `the controls never overlap the picture, which is drawn at its shown size in device pixels (${screens}); ?size= fixes it`, async () => {
    const page = await openLoaded(engine, address);
    await page.click('#overlay');
    await page.waitFor(() => ormelTest.frames > 10, null, 30, 'frames');
    const wrong = [];
    for (const [width, height, ratio, buffer] of kScreens) {
      await page.setViewport(width, height, ratio);
      const frames = await page.evaluate(() => ormelTest.frames);
      await page.waitFor((n) => ormelTest.frames > n + 2, frames, 10, 'two frames at the new size');
      const layout = await layoutOf(page);
      const where = `${width}x${height}`;
      if (JSON.stringify(layout.buffer) !== JSON.stringify(buffer)) wrong.push(`${where}: drawn at ${layout.buffer}, not ${buffer}`);
      const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= layout.viewport.width + 0.5 && b.bottom <= layout.viewport.height + 0.5;
      if (!inside(layout.picture)) wrong.push(`${where}: the picture is not all in view`);
      for (const control of layout.controls) {
        if (overlapping(control, layout.picture)) wrong.push(`${where}: #${control.id || 'keys'} overlaps the picture`);
        if (!inside(control)) wrong.push(`${where}: #${control.id || 'keys'} is not all in view`);
      }
    }
    await page.close();
    const fixed = await openLoaded(engine, address + '?size=640x480');
    await fixed.setViewport(1280, 720, 2);
    await fixed.click('#overlay');
    await fixed.waitFor(() => ormelTest.frames > 10, null, 30, 'frames');
    const size = await fixed.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    await fixed.close();
    if (size[0] !== 640 || size[1] !== 480) wrong.push(`with ?size=640x480 drawn at ${size}`);
    check(wrong.length === 0, wrong.join('; '));
  });
}

module.exports = { run };
