// The page around the show: start on a click (browsers allow sound only
// after one), a fresh module per run, "play again" when the show ends, the
// fullscreen button, notices for the show's message boxes, and
// window.ormelTest, which tests and curious viewers can read.
//
// Query parameters (all optional) ask for a reproducible run, the kind the
// tests compare with the desktop's captures:
//   fps=N          the clock moves by exactly 1/N s per frame, the sound
//                  plays at that pace into the tap instead of the speakers
//   keys=K:A-B,..  hold number key K from A to B seconds on that clock
//   grabs=T1,T2..  read back the frames shown at these times
//   tap=1          keep every sample handed to Web Audio (ormelTest.pcm)
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const canvasSize = { width: 640, height: 480 };
  const frameSlack = 1e-6;
  // How long a new AudioContext may take to start running before the show
  // goes on silently: Firefox over PulseAudio has been measured to take up
  // to 2 s, most often for a context made soon after another one closed
  // ("play again").
  const audioStartMilliseconds = 5000;

  const screen = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const progress = document.getElementById('progress');
  const progressBar = document.getElementById('progress-bar');
  const notices = document.getElementById('notices');

  // What the show reports, for tests and for the curious.
  const test = {
    state: 'idle',        // idle, starting, running, ended
    runs: 0,              // runs started so far
    frames: 0,            // frames of the current run
    effectIndex: -1,      // the effect the last frame drew
    position: 0,          // the order step heard after it
    exitStatus: null,
    startupMilliseconds: null,  // click to first frame
    switches: [],         // {frame, position, effect}: the frame drew another effect than
                          // the one before, chosen at the order step heard after that one
    frameMilliseconds: [],// {effect, ms, since}: the frame's own time and the time since the
                          // frame before
    draws: [],            // the GL layer's draw calls of each frame, in frame order
    pcm: [],              // Int16Array chunks handed to Web Audio (with tap=1)
    grabbed: {},          // frame number -> {width, height, rgba} (with grabs=...)
    notices: [],          // {caption, text} of the show's message boxes
    soundRefused: false,
  };
  window.ormelTest = test;

  function scriptFromQuery() {
    const fps = parseInt(params.get('fps') || '0', 10);
    if (!(fps > 0)) return null;
    const keys = (params.get('keys') || '').split(',').filter(Boolean).map((entry) => {
      const m = /^([1-7]):([0-9.]+)-([0-9.]+)$/.exec(entry);
      if (!m) throw new Error('keys: K:A-B with K 1 to 7, not ' + entry);
      return { key: m[1].charCodeAt(0), from: parseFloat(m[2]), to: parseFloat(m[3]) };
    });
    const grabs = (params.get('grabs') || '').split(',').filter(Boolean)
      .map((t) => Math.floor(parseFloat(t) * fps + frameSlack));
    return { fps: fps, keys: keys, grabs: grabs };
  }

  function showOverlay(text, clickable) {
    overlayText.textContent = text;
    overlay.disabled = !clickable;
    overlay.hidden = false;
  }

  function setProgress(fraction) {
    progress.classList.toggle('shown', fraction !== null);
    progressBar.style.width = fraction === null ? '0' : Math.round(100 * fraction) + '%';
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
    canvas.width = canvasSize.width;
    canvas.height = canvasSize.height;
    old.replaceWith(canvas);
    return canvas;
  }

  // A context made inside the click handler may play; one that does not
  // start running in time counts as refused, and the show runs silently.
  async function openAudio(scripted) {
    if (scripted) return null;
    let audio;
    try {
      audio = new AudioContext({ sampleRate: 44100 });
    } catch (e) {
      return null;
    }
    const started = audio.resume().then(() => true, () => false);
    const late = new Promise((resolve) => setTimeout(() => resolve(false), audioStartMilliseconds));
    if (await Promise.race([started, late]) && audio.state === 'running') return audio;
    audio.close();
    return null;
  }

  // The wasm is compiled once per page; every run instantiates it afresh.
  let compiled = null;
  function instantiateWasm(imports, receive) {
    if (!compiled) compiled = WebAssembly.compileStreaming(fetch('ormel.wasm'));
    compiled
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((e) => {
        console.error('ormel: the show could not be loaded: ' + (e && e.stack ? e.stack : e));
        showOverlay('the show could not be loaded', false);
      });
    return {};
  }

  let audio = null;
  let ormel = null;  // the running module
  let clickedAt = 0;
  let lastFrameAt = 0;

  function onFrame(effectIndex, position, milliseconds) {
    const now = performance.now();
    if (test.frames === 0) {
      test.startupMilliseconds = now - clickedAt;
      test.state = 'running';
      overlay.hidden = true;
      setProgress(null);
    } else {
      test.frameMilliseconds.push({ effect: effectIndex, ms: milliseconds, since: now - lastFrameAt });
    }
    lastFrameAt = now;
    test.draws.push(ormel._ormel_gl_layer_frame_draws());
    if (effectIndex !== test.effectIndex)
      test.switches.push({ frame: test.frames, position: test.position, effect: effectIndex });
    test.frames += 1;
    test.effectIndex = effectIndex;
    test.position = position;
  }

  function onEnded(status) {
    test.exitStatus = status;
    test.state = 'ended';
    if (audio) audio.close();
    audio = null;
    showOverlay('play again', true);
  }

  async function start() {
    if (test.state === 'starting' || test.state === 'running') return;
    clickedAt = performance.now();
    const script = scriptFromQuery();
    Object.assign(test, {
      state: 'starting', frames: 0, effectIndex: -1, position: 0, exitStatus: null,
      startupMilliseconds: null, switches: [], frameMilliseconds: [], draws: [], pcm: [], grabbed: {},
      soundRefused: false,
    });
    test.runs += 1;
    showOverlay('starting\u2026', false);
    setProgress(0);
    audio = await openAudio(script !== null);
    test.soundRefused = script === null && audio === null;
    setProgress(0.3);
    const canvas = freshCanvas();
    // Let the page show its progress before the start-up, which keeps the
    // page busy until the first frame, takes over.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const tapping = params.get('tap') === '1' || script !== null;
    const options = {
      canvas: canvas,
      ormelAudio: audio,
      ormelScript: script,
      ormelNotice: notice,
      ormelFrame: onFrame,
      ormelEnded: onEnded,
      ormelPcmTap: tapping ? (pcm) => test.pcm.push(pcm) : null,
      ormelGrabbed: test.grabbed,
      instantiateWasm: instantiateWasm,
      // A start-up failure (no multitexture, no window) exits instead.
      onExit: (status) => { if (test.state !== 'ended') onEnded(status); },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    };
    ormel = options;  // the module's own object: its exports land on it
    createOrmel(options);
  }

  // A hidden tab gets no frames, so nothing would refill the sound ring:
  // the music pauses with the pictures and goes on where it was.
  document.addEventListener('visibilitychange', () => {
    if (!audio || test.state !== 'running') return;
    if (document.hidden) audio.suspend();
    else audio.resume();
  });

  overlay.addEventListener('click', start);
  document.getElementById('fullscreen').addEventListener('click', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
  });
  showOverlay('click to start', true);
})();
