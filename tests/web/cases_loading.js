// Loading the show: compiled while the page waits for the click, the bar
// showing the bytes, and every way a host can fail it, each said in words
// with a retry, served from a broken copy of the site.
'use strict';
const fs = require('fs');
const path = require('path');
const url = require('url');
const { check, openLoaded, sleep } = require('./web_checks.js');
const { serveSite } = require('./site_server.js');

const kSlowBytesPerSecond = 400000;
const kPollMilliseconds = 50;

// Records every AudioContext the page makes, so a case can see it closed.
const recordAudioContexts = () => {
  const Made = window.AudioContext;
  if (!Made) return;
  window.__contexts = [];
  window.AudioContext = class extends Made {
    constructor(...args) {
      super(...args);
      window.__contexts.push(this);
    }
  };
};

async function failedLoad(engine, address) {
  const page = await engine.open(address);
  await page.waitFor(() => ormelTest.load.state !== 'loading', null, 30, 'the load to end');
  const state = await page.evaluate(() => ({ load: ormelTest.load, text: document.getElementById('overlay-text').textContent }));
  return { page: page, state: state, retry: await page.visible('#retry') };
}

async function run(ctx) {
  const { cases, engine, siteDir, workDir, silent } = ctx;
  const copy = path.join(workDir, 'site-copy');
  fs.rmSync(copy, { recursive: true, force: true });
  fs.cpSync(siteDir, copy, { recursive: true });
  const wasmBytes = fs.statSync(path.join(copy, 'ormel.wasm')).size;
  const server = await serveSite(copy);
  try {
    await cases.run('the bar shows the bytes of the wasm as they arrive, and a click on the loaded page fetches nothing more', async () => {
      server.set('ormel.wasm', { bytesPerSecond: kSlowBytesPerSecond });
      const page = await engine.open(server.address + '?size=640x480');
      const seen = [];
      for (;;) {
        const load = await page.evaluate(() => ({ ...ormelTest.load, bar: document.getElementById('progress-bar').style.width }));
        seen.push(load);
        if (load.state !== 'loading') break;
        await sleep(kPollMilliseconds);
      }
      server.set('ormel.wasm', {});
      const last = seen[seen.length - 1];
      check(last.state === 'ready' && last.bytes === wasmBytes && last.total === wasmBytes, 'load: ' + JSON.stringify(last));
      const between = seen.filter((s) => s.bytes > 0 && s.bytes < wasmBytes);
      check(between.length >= 3, `only ${between.length} readings while the wasm arrived`);
      check(between.some((s) => s.bar !== '0%' && s.bar !== '100%'), 'the bar did not move: ' + between.map((s) => s.bar));
      await page.click('#overlay');
      await page.waitFor(() => ormelTest.frames > 10, null, 30, 'frames');
      const fetched = await page.evaluate(() => performance.getEntriesByType('resource')
        .filter((e) => /ormel\.(wasm|js)$/.test(e.name)).map((e) => ({ name: e.name, end: e.responseEnd })));
      const clickedAt = await page.evaluate(() => ormelTest.clickedAt);
      await page.close();
      check(fetched.length === 2 && fetched.every((e) => e.end < clickedAt), 'fetched: ' + JSON.stringify(fetched) + ' click at ' + clickedAt);
    });

    // [what is wrong, how the copy is broken, what the page says, how it is mended].
    const wasm = path.join(copy, 'ormel.wasm');
    const script = path.join(copy, 'ormel.js');
    const kFailures = [
      ['ormel.wasm is missing', () => fs.renameSync(wasm, wasm + '.away'), 'ormel.wasm: HTTP 404',
        () => fs.renameSync(wasm + '.away', wasm)],
      ['ormel.js is missing', () => fs.renameSync(script, script + '.away'), 'ormel.js: HTTP 404',
        () => fs.renameSync(script + '.away', script)],
      ['ormel.wasm is a web page', () => server.set('ormel.wasm', { type: 'text/html', body: fs.readFileSync(path.join(copy, 'index.html')) }),
        'ormel.wasm is not the show\'s WebAssembly (the server sent it as text/html)', () => server.set('ormel.wasm', {})],
    ];
    await cases.run(`a failed load says why and offers a retry, which loads the mended site (${kFailures.map((f) => f[0]).join('; ')})`, async () => {
      for (const [what, breakIt, says, mend] of kFailures) {
        breakIt();
        const { page, state, retry } = await failedLoad(engine, server.address + '?size=640x480');
        mend();
        check(state.load.state === 'failed' && state.text.includes(says), `${what}: "${state.text}"`);
        check(retry, `${what}: no retry`);
        await page.click('#retry');
        await page.waitFor(() => ormelTest.load.state !== 'loading', null, 30, 'the retry');
        await page.click('#overlay');
        await page.waitFor(() => ormelTest.frames > 10, null, 30, `${what}: frames after the retry`);
        await page.close();
      }
    });
    await cases.run('a page opened as a file says to serve the folder over HTTP', async () => {
      const { page, state } = await failedLoad(engine, url.pathToFileURL(path.join(copy, 'index.html')).href);
      await page.close();
      check(state.text.includes('serve the folder over HTTP, see README'), `"${state.text}"`);
    });
    await cases.run('ormel.wasm sent as another type than application/wasm still loads and plays', async () => {
      server.set('ormel.wasm', { type: 'application/octet-stream' });
      const page = await openLoaded(engine, server.address + '?size=640x480');
      server.set('ormel.wasm', {});
      await page.click('#overlay');
      await page.waitFor(() => ormelTest.frames > 10, null, 30, 'frames');
      await page.close();
    });
    await cases.run('a load that fails after the click closes the sound it opened' + silent, async () => {
      server.set('ormel.wasm', { hold: true });
      const page = await engine.open(server.address + '?size=640x480', { initScript: recordAudioContexts });
      await page.click('#overlay');
      await page.waitFor(() => ormelTest.state === 'starting', null, 10, 'the start');
      server.drop();
      server.set('ormel.wasm', {});
      await page.waitFor(() => ormelTest.load.state === 'failed', null, 30, 'the failure');
      // The sound may still be opening (Firefox takes up to 2 s): it is closed once it has.
      await page.waitFor(() => (window.__contexts || []).every((c) => c.state === 'closed'), null, 10, 'the sound closed')
        .catch(() => {});
      const contexts = await page.evaluate(() => (window.__contexts || []).map((c) => c.state));
      const text = await page.text('#overlay-text');
      await page.close();
      check(text.startsWith('the show could not be loaded: ormel.wasm: the download broke off'), `"${text}"`);
      check(silent || contexts.length === 1, `${contexts.length} AudioContexts made`);
      check(contexts.every((state) => state === 'closed'), 'AudioContexts: ' + contexts);
    });
  } finally {
    await server.close();
  }
}

module.exports = { run };
