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
// - the fill reference: a bare WebGL canvas of the show's size and context
//   drawing one full-screen textured, alpha-blended quad a frame, timed as
//   the show's frames are (the clear and the quad, then a pixel read back,
//   which waits for the rasteriser), median of the last 300 of 320
//   (web_frame_fill_ms), and each effect's median frame over it
//   (web_frame_<effect>_to_fill): what a weak GPU or a software rasteriser
//   pays for a picture, which holds across machines where a frame's fixed
//   costs do not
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
// The show's picture in the tests and the figures (the page draws at this
// size unless it is asked for another).
const kWidth = 640;
const kHeight = 480;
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

// Runs in a blank page: the fill reference's frame times in milliseconds.
// The canvas and context are the show's (640x480, no alpha, a depth buffer,
// no antialiasing), the texture has the show's textures' size.
async function fillFrames({ frames, width, height }) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  document.body.appendChild(canvas);
  const gl = canvas.getContext('webgl', {
    alpha: false, depth: true, stencil: false, antialias: false, premultipliedAlpha: false,
    preserveDrawingBuffer: false,
  });
  const shader = (type, source) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    return s;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER,
    'attribute vec2 p; varying vec2 uv; void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }'));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
    'precision mediump float; varying vec2 uv; uniform sampler2D t;' +
    'void main() { gl_FragColor = texture2D(t, uv) * vec4(1.0, 1.0, 1.0, 0.5); }'));
  gl.linkProgram(program);
  gl.useProgram(program);
  const quad = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  const position = gl.getAttribLocation(program, 'p');
  gl.enableVertexAttribArray(position);
  gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);
  const size = 256, texels = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) texels.set([x, y, x ^ y, 255], (y * size + x) * 4);
  }
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, size, size, 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
  const pixel = new Uint8Array(4), times = [];
  for (let frame = 0; frame < frames; ++frame) {
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const start = performance.now();
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    times.push(performance.now() - start);
  }
  return times;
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

    const blank = await browser.newPage();
    const fillTimes = await blank.evaluate(fillFrames, { frames: kFramesPerEffect, width: kWidth, height: kHeight });
    await blank.close();
    const fill = quantile(fillTimes.slice(kFramesPerEffect - kMeasured), 0.5);
    console.log(`web_frame_fill_ms ${fill.toFixed(2)} ms`);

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
      console.log(`web_frame_${kNames[k]}_to_fill ${(quantile(own, 0.5) / fill).toFixed(2)} x`);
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
