// site_check.js URL WORK-DIR: the web release's page, served by a plain
// static web server at URL, played in headless Chromium as a viewer plays
// it: the server sends ormel.wasm as application/wasm, the click starts the
// show, which draws the lake (effect 0) for two seconds' worth of frames,
// Escape ends it with status 0 and "play again", and the page logs no
// error. Prints "ok   web: ..." or "FAIL web: ..."; status 1 on failure.
'use strict';
const { launchEngine } = require('../web/engines.js');

const kFrames = 120;

async function check(url, workDir) {
  const engine = await launchEngine('chromium', workDir);
  try {
    const page = await engine.open(url);
    const type = await page.evaluate(() =>
      fetch('ormel.wasm', { method: 'HEAD' }).then((r) => r.headers.get('content-type')));
    if (type !== 'application/wasm') throw new Error(`ormel.wasm is sent as ${type}`);
    await page.click('#overlay');
    await page.waitFor((frames) => window.ormelTest.state === 'running' && window.ormelTest.frames >= frames,
      kFrames, 120, `${kFrames} frames of the show`);
    const shown = await page.evaluate(() => ({ effect: window.ormelTest.effectIndex, startup: window.ormelTest.startupMilliseconds }));
    if (shown.effect !== 0) throw new Error(`the show starts with effect ${shown.effect}, not the lake`);
    // Held until the show ends: the show reads the keys once a frame.
    await page.keyDown('Escape');
    await page.waitFor(() => window.ormelTest.state === 'ended', null, 30, 'the end of the show after Escape');
    await page.keyUp('Escape');
    const status = await page.evaluate(() => window.ormelTest.exitStatus);
    if (status !== 0) throw new Error(`Escape ended the show with status ${status}`);
    const offer = await page.text('#overlay-text');
    if (offer !== 'play again') throw new Error(`after Escape the page offers "${offer}"`);
    const errors = await page.errors();
    if (errors.length > 0) throw new Error(`the page logged errors: ${errors.join(' | ')}`);
    return `ormel.wasm as application/wasm, the lake drawn ${kFrames} frames after a start-up of ` +
      `${Math.round(shown.startup)} ms, Escape ended it with 0 and "play again", no errors`;
  } finally {
    await engine.close();
  }
}

const [url, workDir] = process.argv.slice(2);
check(url, workDir).then(
  (what) => console.log(`ok   web: ${what}`),
  (e) => {
    console.log(`FAIL web: ${e.message}`);
    process.exitCode = 1;
  });
