// The page around the show: it loads and compiles the show while the
// viewer looks at "click to start", starts it on a click or a tap
// (browsers allow sound only after one) with a fresh module per run, shows
// "play again" when the show ends, and offers the fullscreen button, a stop
// control, notices for the show's message boxes and window.ormelTest,
// which tests and curious viewers can read.
//
// Query parameters (all optional; the table kParameters below, where a new
// one is added). A bad value gives a notice naming it, and nothing starts:
//   fps=N          a reproducible run: the clock moves by exactly 1/N s per
//                  frame (1 to 1000000) and the sound plays at that pace
//                  into the tap instead of the speakers
//   keys=K:A-B,..  with fps: hold number key K from A to B seconds on that clock
//   grabs=T1,T2..  with fps: read back the frames shown at these times
//   tap=1          keep every sample played (ormelTest.pcm)
//   debug=1        the synth's load lines on the console
//   size=WxH       draw at W x H pixels (1 to 4096 each), whatever the page's size
'use strict';

(function () {
  const kParameters = {
    fps: { rule: 'a whole number from 1 to 1000000', parse: (v) => wholeNumber(v, 1, 1000000) },
    keys: { rule: 'K:A-B,... with K from 1 to 7 and A <= B in seconds', parse: keyList, needsFps: true },
    grabs: { rule: 'T1,T2,... in seconds', parse: timeList, needsFps: true },
    tap: { rule: '0 or 1', parse: flag },
    debug: { rule: '0 or 1', parse: flag },
    size: { rule: 'WxH with W and H from 1 to 4096', parse: sizeOf },
  };
  const kMaxCanvas = { width: 2560, height: 1920 };
  const kWasm = 'ormel.wasm';
  const kScript = 'ormel.js';
  const kWorklet = 'sound_worklet.js';
  const kSampleRate = 44100;
  const frameSlack = 1e-6;
  // How long a new AudioContext may take to start running before the show
  // goes on silently: Firefox over PulseAudio has been measured to take up
  // to 2 s, most often for a context made soon after another one closed
  // ("play again").
  const audioStartMilliseconds = 5000;

  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const progress = document.getElementById('progress');
  const progressBar = document.getElementById('progress-bar');
  const retryButton = document.getElementById('retry');
  const stopButton = document.getElementById('stop');
  const notices = document.getElementById('notices');

  // What the show reports, for tests and for the curious.
  const test = {
    state: 'idle',        // idle, starting, running, ended
    load: { state: 'loading', bytes: 0, total: 0, reason: null, readyAt: null },
    runs: 0,              // runs started so far
    frames: 0,            // frames of the current run
    effectIndex: -1,      // the effect the last frame drew
    position: 0,          // the order step heard after it
    exitStatus: null,
    clickedAt: null,      // performance.now() of the click that started the run
    startupMilliseconds: null,  // click to first frame
    switches: [],         // {frame, position, effect}: the frame drew another effect than
                          // the one before, chosen at the order step heard after that one
    frameMilliseconds: [],// {frame, at, effect, ms, since, time, ticks} from the second frame on:
                          // performance.now() of its report, the frame's own time, the time since
                          // the frame before, the show's clock and the music's tick heard after it
    draws: [],            // the GL layer's draw calls of each frame, in frame order
    pcm: [],              // {at, samples}: Int16Array stereo frames played from stream frame at
                          // (with tap=1 or fps)
    grabbed: {},          // frame number -> {width, height, rgba} (grabs=..., grabNext())
    notices: [],          // {caption, text}
    soundRefused: false,
    worklet: false,       // the sound plays through the AudioWorklet
    problems: [],         // the query parameters refused
    hidden: [],           // {from, to}: performance.now() when the page was hidden and shown again
    grabNext: () => { if (module) module.ormelGrabNext = true; },
  };
  window.ormelTest = test;

  // --- query parameters ----------------------------------------------------

  function wholeNumber(text, low, high) {
    if (!/^[0-9]+$/.test(text) || Number(text) < low || Number(text) > high) return undefined;
    return Number(text);
  }
  function seconds(text) {
    return /^[0-9]+(\.[0-9]+)?$/.test(text) ? Number(text) : undefined;
  }
  function flag(text) {
    return text === '1' ? true : text === '0' ? false : undefined;
  }
  function keyList(text) {
    const keys = [];
    for (const entry of text.split(',')) {
      const m = /^([1-7]):([^-]+)-(.+)$/.exec(entry);
      if (!m) return undefined;
      const from = seconds(m[2]), to = seconds(m[3]);
      if (from === undefined || to === undefined || from > to) return undefined;
      keys.push({ key: m[1].charCodeAt(0), from: from, to: to });
    }
    return keys;
  }
  function timeList(text) {
    const times = text.split(',').map(seconds);
    return times.includes(undefined) ? undefined : times;
  }
  function sizeOf(text) {
    const m = /^([0-9]+)x([0-9]+)$/.exec(text);
    if (!m) return undefined;
    const width = wholeNumber(m[1], 1, 4096), height = wholeNumber(m[2], 1, 4096);
    return width && height ? { width: width, height: height } : undefined;
  }

  // The parameters' values, and a notice for each one refused.
  function readQuery() {
    const params = new URLSearchParams(location.search);
    const query = {};
    for (const [name, value] of params) {
      const parameter = kParameters[name];
      if (!parameter) {
        notice('Address', `${name}=${value} is not a parameter of this page and is ignored`);
        continue;
      }
      const parsed = parameter.parse(value);
      if (parsed === undefined) test.problems.push(`${name}=${value}: ${name} takes ${parameter.rule}`);
      else query[name] = parsed;
    }
    for (const name of Object.keys(query)) {
      if (kParameters[name].needsFps && query.fps === undefined) test.problems.push(`${name} needs fps=N`);
    }
    for (const problem of test.problems) notice('Address', problem + '; nothing starts until the address is mended');
    return query;
  }

  function scriptOf(query) {
    if (query.fps === undefined) return null;
    return {
      fps: query.fps,
      keys: query.keys || [],
      grabs: (query.grabs || []).map((t) => Math.floor(t * query.fps + frameSlack)),
      size: query.size || null,
    };
  }

  // --- the page's parts ----------------------------------------------------

  function showOverlay(text, clickable) {
    overlayText.textContent = text;
    overlay.disabled = !clickable;
    overlay.hidden = false;
  }

  function setProgress(fraction) {
    progress.classList.toggle('shown', fraction !== null);
    progressBar.style.width = fraction === null ? '0' : Math.round(100 * Math.min(1, fraction)) + '%';
  }

  function notice(caption, text) {
    test.notices.push({ caption: caption, text: text });
    console.log('ormel: ' + caption + ': ' + text);
    const item = document.createElement('li');
    const title = document.createElement('b');
    title.textContent = caption;
    item.append(title, text);
    item.addEventListener('click', () => item.remove());
    notices.append(item);
  }

  // Each run draws on a canvas of its own: a WebGL context keeps its state
  // for the life of its canvas.
  function freshCanvas() {
    const old = document.getElementById('canvas');
    const canvas = document.createElement('canvas');
    canvas.id = 'canvas';
    canvas.width = 640;
    canvas.height = 480;
    old.replaceWith(canvas);
    return canvas;
  }

  // The drawing buffer the show draws at: the picture's displayed size in
  // device pixels, 4:3 and at most 2560x1920, since the effects follow the
  // client size; ?size= fixes it.
  function canvasSize(query) {
    if (query.size) return query.size;
    const shown = document.getElementById('screen').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    let width = Math.max(4, Math.round(shown.width * ratio));
    width = Math.min(width, kMaxCanvas.width, Math.floor(kMaxCanvas.height * 4 / 3));
    width -= width % 4;
    return { width: width, height: width * 3 / 4 };
  }

  // --- loading -------------------------------------------------------------

  // The show's script and its compiled wasm, fetched while the page waits
  // for the click. The bar shows the wasm's bytes; its whole size is the
  // page's ormel-wasm-bytes (the bytes arrive unpacked whether or not the
  // server compressed them), else the response's length.
  let loading = null;
  let attempt = 0;  // the load that test.load and the bar follow

  function failure(reason) {
    const error = new Error(reason);
    error.loadFailure = true;
    return error;
  }

  async function statusOf(url) {
    try {
      const response = await fetch(url, { cache: 'no-store' });
      return response.ok ? null : `HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''}`;
    } catch (e) {
      return 'no answer from the server';
    }
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      if (typeof createOrmel === 'function') {
        resolve();
        return;
      }
      const script = document.createElement('script');
      script.src = url;
      script.onload = () => (typeof createOrmel === 'function' ? resolve()
        : reject(failure(`${url} is not the show's script`)));
      script.onerror = async () => reject(failure(`${url}: ${(await statusOf(url)) || 'could not be run'}`));
      document.head.append(script);
    });
  }

  function countedBody(response, mine) {
    const meta = document.querySelector('meta[name="ormel-wasm-bytes"]');
    const packed = response.headers.get('Content-Encoding');
    test.load.total = Number(meta && meta.content) || (!packed && Number(response.headers.get('Content-Length'))) || 0;
    const reader = response.body.getReader();
    return new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        if (mine === attempt && test.load.state === 'loading') {
          test.load.bytes += value.length;
          if (test.load.total) setProgress(test.load.bytes / test.load.total);
          if (test.state === 'idle' && !test.problems.length) overlayText.textContent = loadingText();
        }
        controller.enqueue(value);
      },
      cancel(reason) { return reader.cancel(reason); },
    });
  }

  function loadingText() {
    const kB = (n) => Math.round(n / 1000);
    return 'loading\u2026 ' + kB(test.load.bytes) + (test.load.total ? ' of ' + kB(test.load.total) : '') + ' kB';
  }

  // Compiled as it arrives where the server sends application/wasm; any
  // other type is compiled once it is all there.
  async function compileWasm(mine) {
    let response;
    try {
      response = await fetch(kWasm);
    } catch (e) {
      throw failure(`${kWasm}: no answer from the server`);
    }
    if (!response.ok) throw failure(`${kWasm}: HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''}`);
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
    const body = countedBody(response, mine);
    try {
      if (type === 'application/wasm' && WebAssembly.compileStreaming)
        return await WebAssembly.compileStreaming(new Response(body, { headers: { 'Content-Type': type } }));
      return await WebAssembly.compile(await new Response(body).arrayBuffer());
    } catch (e) {
      if (e instanceof WebAssembly.CompileError)
        throw failure(`${kWasm} is not the show's WebAssembly (the server sent it as ${type || 'no type'})`);
      throw failure(`${kWasm}: the download broke off (${e.message || e})`);
    }
  }

  function startLoading() {
    const mine = ++attempt;
    Object.assign(test.load, { state: 'loading', bytes: 0, total: 0, reason: null, readyAt: null });
    retryButton.hidden = true;
    setProgress(0);
    showOverlay(test.problems.length ? 'mend the address to start' : 'loading\u2026', test.problems.length === 0);
    if (location.protocol === 'file:') {
      loading = Promise.reject(failure('the page was opened as a file, and the browser does not let it load the show: ' +
        'serve the folder over HTTP, see README'));
    } else {
      loading = Promise.all([loadScript(kScript), compileWasm(mine)]).then(([, compiled]) => compiled);
    }
    loading.then(() => {
      if (mine !== attempt) return;
      test.load.state = 'ready';
      test.load.readyAt = performance.now();
      if (test.state !== 'idle') return;
      setProgress(null);
      if (!test.problems.length) showOverlay('click to start', true);
    }, (e) => { if (mine === attempt) loadFailed(e); });
    loading.catch(() => {});
  }

  // Says why, offers a retry and lets go of the sound.
  function loadFailed(e) {
    const reason = e && e.loadFailure ? e.message : 'the show could not be started: ' + e;
    Object.assign(test.load, { state: 'failed', reason: reason });
    console.error('ormel: the show could not be loaded: ' + reason);
    closeAudio();
    test.state = 'idle';
    setProgress(null);
    showOverlay('the show could not be loaded: ' + reason, false);
    retryButton.hidden = false;
  }

  // --- sound ---------------------------------------------------------------

  // A context may say it runs before its output does (WebKit under load has
  // been seen to hold its clock for a second and then catch up at once): the
  // show waits until the clock moves, so the music starts with the picture.
  async function clockMoves(context, until) {
    const first = context.currentTime;
    while (performance.now() < until) {
      if (context.currentTime > first) return true;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    return false;
  }

  // A context made inside the click handler may play; one that does not
  // start running in time counts as refused, and the show runs silently.
  // The worklet plays the sound where the browser offers one.
  async function openAudio() {
    const until = performance.now() + audioStartMilliseconds;
    let context;
    try {
      context = new AudioContext({ sampleRate: kSampleRate });
    } catch (e) {
      return null;
    }
    const started = context.resume().then(() => true, () => false);
    const late = new Promise((resolve) => setTimeout(() => resolve(false), audioStartMilliseconds));
    if (!(await Promise.race([started, late])) || context.state !== 'running' || !(await clockMoves(context, until))) {
      context.close();
      return null;
    }
    test.worklet = false;
    if (context.audioWorklet && typeof AudioWorkletNode === 'function') {
      try {
        await context.audioWorklet.addModule(kWorklet);
        test.worklet = true;
      } catch (e) {
        console.warn('ormel: the sound worklet could not be loaded (' + e + '); playing through a ScriptProcessor');
      }
    }
    return context;
  }

  let audio = null;
  function closeAudio() {
    if (audio) audio.close();
    audio = null;
  }

  // --- the show's clock ----------------------------------------------------

  // The show's clock is the page's, less the time the show stood still:
  // while the page is hidden the browser draws no frames (Firefox one a
  // second) and the music is suspended with it, so the clock stands still
  // too, from the moment the page is hidden until the music plays again,
  // less what the music played meanwhile. So the picture and the music go
  // on together from where they were. "Plays again" is when the music's own
  // time moves: a context's resume is granted (Firefox takes up to 2 s for
  // that) before its output has started, and a clock that went on at the
  // grant would run ahead of the music by the output's start. A context
  // whose time does not move within kMusicStartWaitMs of the grant is
  // taken as playing.
  const kMusicStartWaitMs = 2000;
  const clock = {
    lost: 0,
    pausedAt: null,
    audioAtPause: 0,
    resumedFrom: null,  // the music's time when its resume was granted
    resumedAt: 0,       // and when that was
    now() {
      if (this.resumedFrom !== null &&
          (!audio || audio.currentTime > this.resumedFrom || performance.now() - this.resumedAt > kMusicStartWaitMs))
        this.goOn();
      return (this.pausedAt === null ? performance.now() : this.pausedAt) - this.lost;
    },
    pause() {
      this.resumedFrom = null;
      if (this.pausedAt !== null) return;
      this.pausedAt = performance.now();
      this.audioAtPause = audio ? audio.currentTime : 0;
    },
    // The page is shown again and its music, if any, was granted its resume.
    resume() {
      if (this.pausedAt === null || document.hidden) return;
      if (!audio) {
        this.goOn();
        return;
      }
      this.resumedFrom = audio.currentTime;
      this.resumedAt = performance.now();
    },
    goOn() {
      const played = audio ? 1000 * (audio.currentTime - this.audioAtPause) : 0;
      this.lost += performance.now() - this.pausedAt - played;
      this.pausedAt = null;
      this.resumedFrom = null;
    },
  };

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      test.hidden.push({ from: performance.now(), to: null });
      clock.pause();
      if (audio) audio.suspend();
      return;
    }
    if (test.hidden.length) test.hidden[test.hidden.length - 1].to = performance.now();
    if (audio) audio.resume().then(() => clock.resume(), () => clock.resume());
    else clock.resume();
  });

  // --- a run ---------------------------------------------------------------

  const query = readQuery();
  let module = null;
  let lastFrameAt = 0;

  function onFrame(effectIndex, position, milliseconds, time, ticks) {
    const now = performance.now();
    test.draws.push(module._ormel_gl_layer_frame_draws());
    if (test.frames === 0) {
      test.startupMilliseconds = now - test.clickedAt;
      test.state = 'running';
      overlay.hidden = true;
      stopButton.hidden = false;
      setProgress(null);
    } else {
      test.frameMilliseconds.push({ frame: test.frames, at: now, effect: effectIndex, ms: milliseconds,
        since: now - lastFrameAt, time: time, ticks: ticks });
    }
    lastFrameAt = now;
    if (effectIndex !== test.effectIndex)
      test.switches.push({ frame: test.frames, position: test.position, effect: effectIndex });
    test.frames += 1;
    test.effectIndex = effectIndex;
    test.position = position;
  }

  function onEnded(status) {
    test.exitStatus = status;
    test.state = 'ended';
    closeAudio();
    module = null;
    stopButton.hidden = true;
    document.title = 'Ormel';
    showOverlay('play again', true);
  }

  async function start() {
    if (test.state === 'starting' || test.state === 'running') return;
    if (test.problems.length || test.load.state === 'failed') return;
    test.clickedAt = performance.now();
    const script = scriptOf(query);
    Object.assign(test, {
      state: 'starting', frames: 0, effectIndex: -1, position: 0, exitStatus: null,
      startupMilliseconds: null, switches: [], frameMilliseconds: [], draws: [], pcm: [], grabbed: {},
      soundRefused: false, worklet: false,
    });
    test.runs += 1;
    showOverlay('starting\u2026', false);
    audio = script === null ? await openAudio() : null;
    test.soundRefused = script === null && audio === null;
    let compiled;
    try {
      compiled = await loading;
    } catch (e) {
      closeAudio();  // loadFailed has said why; the sound may have opened since
      return;
    }
    const canvas = freshCanvas();
    // Let the page show its state before the start-up, which keeps the
    // page busy until the first frame, takes over.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const tapping = query.tap === true || script !== null;
    module = {
      canvas: canvas,
      ormelAudio: audio,
      ormelAudioWorklet: test.worklet,
      ormelScript: script,
      ormelClock: () => clock.now(),
      ormelCanvasSize: () => canvasSize(query),
      ormelDebug: query.debug === true,
      ormelNotice: notice,
      ormelFrame: onFrame,
      ormelEnded: onEnded,
      ormelPcmTap: tapping ? (samples, at) => test.pcm.push({ at: at, samples: samples }) : null,
      ormelGrabbed: test.grabbed,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), loadFailed);
        return {};
      },
      // A start-up failure (no multitexture, no window) exits instead.
      onExit: (status) => { if (test.state !== 'ended') onEnded(status); },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    };
    createOrmel(module);
  }

  overlay.addEventListener('click', start);
  retryButton.addEventListener('click', startLoading);
  // Ends the show as Escape does, for screens without keys.
  stopButton.addEventListener('click', () => { if (module && test.state === 'running') module._ormel_request_close(); });
  document.getElementById('fullscreen').addEventListener('click', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
  });
  startLoading();
})();
