// node bench/web/measure.js SITE-DIR: the browser build's figures, as
// name value unit lines like ormel-bench's (no test asserts any of them).
//
// - the site's size: ormel.wasm, ormel.js and the page, raw and gzipped
// - start-up: from the click to the first frame, median of three runs in
//   headless Chromium (real-time runs, sound on)
// - per effect: the median (web_frame_<effect>_ms) and 95th percentile of a
//   frame, rasteriser included, over the last 300 of 320 frames with its
//   number key held, on the page's reproducible 60 fps clock (the lake: the
//   timeline's own), the median time from one frame to the next (the
//   browser's own work and its timer between two callbacks included), and
//   the GL layer's draw calls in the frame 4 s into the effect
//   (web_draws_<effect>)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('../../tests/web/node_modules/playwright-core');
const { serve } = require('../../web/serve.js');

const siteDir = process.argv[2];
if (!siteDir) {
  console.error('usage: node bench/web/measure.js SITE-DIR');
  process.exit(2);
}
const kFps = 60;
const kFramesPerEffect = 320;
const kMeasured = 300;
const kDrawsAtFrame = 4 * kFps;
const kNames = ['lake', 'loose_lines', 'travelling_cubes', 'past_memories', 'shadecluster', 'motions', 'end_of_intro'];

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH');
}

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function sizes() {
  let raw = 0, gzip = 0;
  for (const file of ['ormel.wasm', 'ormel.js', 'index.html', 'page.js', 'page.css']) {
    const data = fs.readFileSync(path.join(siteDir, file));
    const packed = zlib.gzipSync(data, { level: 9 }).length;
    console.log(`web_site_${file.replace('.', '_')} ${data.length} bytes (${packed} gzipped)`);
    raw += data.length;
    gzip += packed;
  }
  console.log(`web_site_total ${raw} bytes`);
  console.log(`web_site_total_gzip ${gzip} bytes`);
}

async function main() {
  sizes();
  const server = await new Promise((resolve) => serve(siteDir, 0, (s, address) => resolve({ s, address })));
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  try {
    const startups = [];
    for (let run = 0; run < 3; ++run) {
      const page = await browser.newPage();
      await page.goto(server.address);
      await page.click('#overlay');
      await page.waitForFunction(() => ormelTest.frames > 2, null, { timeout: 60000 });
      startups.push(await page.evaluate(() => ormelTest.startupMilliseconds));
      await page.close();
    }
    console.log(`web_startup_to_first_frame ${quantile(startups, 0.5).toFixed(0)} ms`);

    // Key k+1 held through its own span of 320 frames, one effect after the other.
    const keys = [];
    for (let k = 1; k < kNames.length; ++k) {
      const from = (k * kFramesPerEffect + 0.5) / kFps, to = ((k + 1) * kFramesPerEffect + 0.5) / kFps;
      keys.push(`${k + 1}:${from.toFixed(4)}-${to.toFixed(4)}`);
    }
    const last = (kNames.length * kFramesPerEffect + 2) / kFps;
    const page = await browser.newPage();
    await page.goto(`${server.address}?fps=${kFps}&keys=${keys.join(',')}&grabs=${last.toFixed(4)}`);
    await page.click('#overlay');
    await page.waitForFunction(() => Object.keys(ormelTest.grabbed).length === 1, null, { timeout: 600000 });
    const frames = await page.evaluate(() => ormelTest.frameMilliseconds);
    const draws = await page.evaluate(() => ormelTest.draws);
    await page.close();
    for (let k = 0; k < kNames.length; ++k) {
      const span = frames.slice(k * kFramesPerEffect + (kFramesPerEffect - kMeasured), (k + 1) * kFramesPerEffect)
        .filter((f) => f.effect === k);
      const own = span.map((f) => f.ms), since = span.map((f) => f.since);
      console.log(`web_draws_${kNames[k]} ${draws[k * kFramesPerEffect + kDrawsAtFrame]}`);
      console.log(`web_frame_${kNames[k]}_ms ${quantile(own, 0.5).toFixed(2)} ms`);
      console.log(`web_frame_${kNames[k]}_p95 ${quantile(own, 0.95).toFixed(2)} ms`);
      console.log(`web_frame_${kNames[k]}_interval_median ${quantile(since, 0.5).toFixed(2)} ms`);
    }
  } finally {
    await browser.close();
    server.s.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
