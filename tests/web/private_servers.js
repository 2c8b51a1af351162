// Servers a browser run starts for itself and stops at its end: an X server
// (Xvfb) for an engine that needs a window, and a sound server (PulseAudio
// with a null sink) for Web Audio, so a run neither needs nor touches the
// machine's own display or sound.
//
//   const display = await startDisplay();               // { env: { DISPLAY }, stop() }
//   const sound = await startSoundServer(dir);          // { env: { PULSE_SERVER }, stop() } or
//                                                       // { env: {}, reason: 'why there is none', stop() }
//   const driver = spawnServer(command, args, options);  // a ChildProcess
//   ... spawn the browser with { ...process.env, ...display.env, ...sound.env } ...
//   await sound.stop(); await display.stop(); await stopServer(driver);
//
// A run that ends early (an error, Ctrl-C) still ends every server it
// started: they are killed when the node process exits.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const kStartSeconds = 10;
const kPollMilliseconds = 50;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const running = new Set();
process.on('exit', () => { for (const child of running) child.kill('SIGTERM'); });
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(130));

function spawnServer(command, args, options) {
  const child = spawn(command, args, options);
  running.add(child);
  child.once('exit', () => running.delete(child));
  child.once('error', () => running.delete(child));
  return child;
}

// Ends the child; resolves once it has exited.
function stopServer(child) {
  return new Promise((resolve) => {
    if (!running.has(child)) {
      resolve();
      return;
    }
    const timer = setTimeout(() => child.kill('SIGKILL'), kStartSeconds * 1000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

const stopper = (child) => () => stopServer(child);

// Xvfb on a free display number, which it reports on a pipe (-displayfd).
function startDisplay() {
  const child = spawnServer('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let number = '';
    const timer = setTimeout(async () => {
      await stopper(child)();
      reject(new Error(`Xvfb did not report a display within ${kStartSeconds} s`));
    }, kStartSeconds * 1000);
    child.on('error', (e) => {
      clearTimeout(timer);
      reject(new Error('Xvfb could not be started: ' + e.message));
    });
    child.stdio[3].on('data', (chunk) => {
      number += chunk.toString();
      if (!number.includes('\n')) return;
      clearTimeout(timer);
      resolve({ env: { DISPLAY: ':' + number.trim() }, stop: stopper(child) });
    });
  });
}

// PulseAudio with one null sink, on a socket in DIR and with its runtime
// and state folders there too. Without pulseaudio, or when it does not come
// up, the result says why and has no PULSE_SERVER.
async function startSoundServer(dir) {
  // PulseAudio takes only absolute paths for its home and socket.
  const runtime = path.resolve(dir, 'pulse-runtime');
  fs.rmSync(runtime, { recursive: true, force: true });
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const socket = path.join(runtime, 'native');
  const log = fs.openSync(path.join(dir, 'pulse.log'), 'w');
  const child = spawnServer('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit',
    '-L', 'module-null-sink sink_name=nullsink', '-L', `module-native-protocol-unix auth-anonymous=1 socket=${socket}`],
  { stdio: ['ignore', log, log], env: { ...process.env, XDG_RUNTIME_DIR: runtime, HOME: runtime, PULSE_STATE_PATH: runtime } });
  fs.closeSync(log);
  let failure = null;
  child.on('error', (e) => { failure = 'pulseaudio could not be started: ' + e.message; });
  child.on('exit', (code) => { failure = failure || `pulseaudio exited with status ${code} (see ${dir}/pulse.log)`; });
  for (let waited = 0; waited < kStartSeconds * 1000 && !failure; waited += kPollMilliseconds) {
    if (fs.existsSync(socket)) return { env: { PULSE_SERVER: 'unix:' + socket }, stop: stopper(child) };
    await sleep(kPollMilliseconds);
  }
  await stopper(child)();
  return { env: {}, reason: failure || `pulseaudio did not open its socket within ${kStartSeconds} s`, stop: async () => {} };
}

module.exports = { startDisplay, startSoundServer, spawnServer, stopServer, sleep };
