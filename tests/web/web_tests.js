// The show's page in a real browser engine, against the desktop build.
//
//   node tests/web/web_tests.js SITE-DIR DESKTOP-BIN-DIR WORK-DIR [--browser chromium|firefox|webkit]
//
// Serves SITE-DIR on 127.0.0.1, drives one engine (engines.js: Chromium by
// default), and compares what the page does with what the desktop tools
// make in the same run: the sound (ormel-songwav), frames (ormel-capture
// stills) and the timeline (ormel-capture frames.txt). The cases, by group:
//   cases_show.js      the show in real time: sound, stalls, a hidden page, keys, Escape
//   cases_page.js      query parameters, touch and the stop control, layout and pixel ratio
//   cases_loading.js   loading before the click, and the ways a host can fail it
//   cases_scripted.js  reproducible runs (?fps=) against the desktop's captures
// Prints one line per case and closes with "web: N passed, M failed"
// (", K skipped" when a case cannot run in this engine; its line says why,
// and the silent path is tested instead).
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { launchEngine, kEngines } = require('./engines.js');
const { serve } = require('../../web/serve.js');
const { Cases, wavSamples } = require('./web_checks.js');

const kGroups = ['./cases_show.js', './cases_page.js', './cases_loading.js', './cases_scripted.js'];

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

async function main() {
  const [siteDir, binDir, workDir, engineName] = parseArguments(process.argv.slice(2));
  fs.mkdirSync(workDir, { recursive: true });
  const desktop = (tool, args) => execFileSync(path.join(binDir, tool), args, { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
  const songFile = path.join(workDir, 'song.wav');
  desktop('ormel-songwav', [songFile]);

  const cases = new Cases();
  const server = await new Promise((resolve) => serve(siteDir, 0, (s, address) => resolve({ s, address })));
  const engine = await launchEngine(engineName, workDir);
  console.log(`      engine: ${engineName}` + (engine.soundMissing ? `, no sound device: ${engine.soundMissing}` : ''));
  const ctx = {
    cases, engine, engineName, siteDir, workDir, desktop,
    address: server.address,
    song: wavSamples(songFile),
    // Without a sound device the realtime page runs without Web Audio:
    // the silent path on the clock, which the cases then say they test.
    silent: engine.soundMissing ? ` (silent path: ${engine.soundMissing})` : '',
    withoutAudio: () => { delete window.AudioContext; },
  };
  try {
    for (const group of kGroups) await require(group).run(ctx);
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
