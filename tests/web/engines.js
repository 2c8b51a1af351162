// The browser engines the page is tested in, behind one small interface,
// so that the cases are written once:
//
//   const engine = await launchEngine('firefox', workDir);   // 'chromium', 'firefox' or 'webkit'
//   engine.soundMissing        // null, or why this run has no sound device
//   engine.scriptProcessorUnsteady // null, or why the fallback's sound played in
//                              // real time cannot be compared sample for sample here
//   const page = await engine.open(url, { initScript: () => { ... } });
//   await page.evaluate((arg) => ..., arg);       // a JSON value back
//   await page.waitFor((arg) => ..., arg, seconds, 'what');
//   await page.click('#overlay');                 // real input: a user gesture
//   await page.keyDown('Digit5'); await page.keyUp('Digit5');   // KeyboardEvent.code
//   await page.text('#overlay-text'); await page.visible('#overlay');
//   await page.tap('#overlay');                   // a touch, where the engine has touch input
//   const png = await page.screenshot('#canvas'); // a Buffer
//   await page.hideFor(3);                        // the page hidden for 3 s, then shown again
//   await page.setViewport(390, 844, 2, true);    // CSS pixels, device pixel ratio, touch
//   await page.errors();                          // console errors and uncaught exceptions
//   await page.consoleLines();                    // every console message's text
//   await page.close(); await engine.close();
//   engine.touchMissing, engine.viewportMissing   // null, or why the engine cannot
//
// Chromium: Debian's chromium (the one on PATH), headless, driven over the
// DevTools protocol by puppeteer-core; its software WebGL (SwiftShader) and
// its own audio output. Firefox: Debian's firefox-esr, headless, driven
// over WebDriver BiDi by puppeteer-core; WebGL on Mesa through EGL (forced,
// since a headless Firefox would otherwise refuse it), Web Audio into a
// private PulseAudio null sink. WebKit: Debian's WebKitWebDriver with its
// MiniBrowser, on a private Xvfb, driven over classic WebDriver by our own
// client (webdriver_client.js); Web Audio into the same kind of null sink.
//
// A page is hidden as a viewer hides it: in Chromium and Firefox another
// tab is brought to the front (Playwright, which drove Chromium before,
// keeps every page visible); in WebKit, whose driver opens tabs that leave
// the page visible, its window is minimised and then given its size back.
//
// WebKit's classic WebDriver has neither scripts that run before the
// page's own nor a console event stream: there the init script and the
// error hooks run right after the page has loaded (the page reads the
// Web Audio interfaces only on the click), and the engine has one page:
// opening another replaces it.
'use strict';
const fs = require('fs');
const net = require('net');
const path = require('path');
const { WebDriverSession } = require('./webdriver_client.js');
const { startDisplay, startSoundServer, spawnServer, stopServer, sleep } = require('./private_servers.js');

const kEngines = ['chromium', 'firefox', 'webkit'];
const kViewport = { width: 900, height: 720 };
const kPollMilliseconds = 100;
const kDriverStartSeconds = 20;

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error(name + ' is not on PATH');
}

// Debian installs MiniBrowser beside the WebKitGTK library, in the
// architecture's folder: /usr/lib/<triplet>/webkit2gtk-4.1/MiniBrowser.
function miniBrowserPath() {
  for (const triplet of fs.readdirSync('/usr/lib')) {
    const candidate = path.join('/usr/lib', triplet, 'webkit2gtk-4.1', 'MiniBrowser');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('MiniBrowser is not installed (Debian package libwebkit2gtk-4.1-0)');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const port = probe.address().port;
      probe.close(() => resolve(port));
    });
  });
}

// What every engine's page shares: waiting is polling, reading the page
// is evaluating in it.
class Page {
  async waitFor(predicate, arg, seconds, what) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      if (await this.evaluate(predicate, arg)) return;
      if (Date.now() > until) break;
      await sleep(kPollMilliseconds);
    }
    const state = await this.evaluate(() => JSON.stringify({
      state: ormelTest.state, frames: ormelTest.frames, effect: ormelTest.effectIndex,
      position: ormelTest.position, notices: ormelTest.notices }));
    throw new Error('timed out waiting for ' + what + ': ' + state);
  }

  text(selector) {
    return this.evaluate((s) => document.querySelector(s).textContent, selector);
  }

  visible(selector) {
    return this.evaluate((s) => {
      const element = document.querySelector(s);
      return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
    }, selector);
  }
}

// Puppeteer's pages, in Chromium over the DevTools protocol and in Firefox
// over WebDriver BiDi.
class PuppeteerPage extends Page {
  constructor(browser, page) {
    super();
    this.browser = browser;
    this.page = page;
    this.seen = [];
    this.lines = [];
    page.on('console', (m) => {
      this.lines.push(m.text());
      if (m.type() === 'error') this.seen.push(m.text());
    });
    page.on('pageerror', (e) => this.seen.push(String(e)));
  }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg === undefined ? null : arg); }
  click(selector) { return this.page.click(selector); }
  tap(selector) { return this.page.tap(selector); }
  keyDown(code) { return this.page.keyboard.down(code); }
  keyUp(code) { return this.page.keyboard.up(code); }
  async screenshot(selector) { return Buffer.from(await (await this.page.$(selector)).screenshot()); }
  // Touch input (a reload, in Chromium) is there only when asked for.
  setViewport(width, height, scale, touch = false) {
    return this.page.setViewport({ width: width, height: height, deviceScaleFactor: scale, hasTouch: touch });
  }
  async hideFor(seconds) {
    const other = await this.browser.newPage();
    await other.bringToFront();
    await sleep(seconds * 1000);
    await other.close();
    await this.page.bringToFront();
  }
  async errors() { return this.seen.slice(); }
  async consoleLines() { return this.lines.slice(); }
  close() { return this.page.close(); }
}

// What Chromium and Firefox share: a page of puppeteer's at the viewport
// (or, where the engine cannot set one, at the window's size).
async function openPuppeteerPage(engine, url, options) {
  const page = await engine.browser.newPage();
  if (!engine.viewportMissing) await page.setViewport(kViewport);
  const wrapped = new PuppeteerPage(engine.browser, page);
  if (options.initScript) await page.evaluateOnNewDocument(options.initScript);
  await page.goto(url);
  return wrapped;
}

class ChromiumEngine {
  static async launch() {
    const puppeteer = require('puppeteer-core');
    const browser = await puppeteer.launch({
      browser: 'chrome',
      executablePath: onPath('chromium'),
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding'],
    });
    return new ChromiumEngine(browser);
  }
  constructor(browser) {
    this.name = 'chromium';
    this.browser = browser;
    this.soundMissing = null;
    this.scriptProcessorUnsteady = null;
    this.touchMissing = null;
    this.viewportMissing = null;
  }
  open(url, options = {}) { return openPuppeteerPage(this, url, options); }
  close() { return this.browser.close(); }
}

// puppeteer-core sets a Firefox viewport together with the screen's
// orientation, a WebDriver BiDi command that older ESRs (140, as Debian 12
// has it without its security updates) lack: there pages keep the window's
// size and the viewport cases are skipped.
async function viewportOverrideMissing(browser) {
  const page = await browser.newPage();
  try {
    await page.setViewport(kViewport);
    return null;
  } catch (e) {
    const unknown = /unknown command (\S+)/.exec(String(e && e.message));
    if (!unknown) throw e;
    return `this Firefox (${await browser.version()}) lacks WebDriver BiDi's ${unknown[1]}, with which the viewport is set`;
  } finally {
    await page.close();
  }
}

class FirefoxEngine {
  static async launch(workDir) {
    const puppeteer = require('puppeteer-core');
    const sound = await startSoundServer(workDir);
    try {
      const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: onPath('firefox-esr'),
        headless: true,
        extraPrefsFirefox: { 'webgl.force-enabled': true },
        env: { ...process.env, ...sound.env, MOZ_WEBGL_FORCE_EGL: '1' },
        args: [`--window-size=${kViewport.width},${kViewport.height}`],
      });
      return new FirefoxEngine(browser, sound, await viewportOverrideMissing(browser));
    } catch (e) {
      await sound.stop();
      throw e;
    }
  }
  constructor(browser, sound, viewportMissing) {
    this.name = 'firefox';
    this.browser = browser;
    this.sound = sound;
    this.soundMissing = sound.reason || null;
    this.scriptProcessorUnsteady = null;
    this.touchMissing = null;
    this.viewportMissing = viewportMissing;
  }
  open(url, options = {}) { return openPuppeteerPage(this, url, options); }
  async close() {
    await this.browser.close();
    await this.sound.stop();
  }
}

// The WebDriver keys of the KeyboardEvent codes the cases press.
function webDriverKey(code) {
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return digit[1];
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1].toLowerCase();
  if (code === 'Escape') return '\uE00C';
  throw new Error('no WebDriver key for ' + code);
}

class WebDriverPage extends Page {
  constructor(session) {
    super();
    this.session = session;
  }
  // Console and error hooks of our own, installed after the load (see the top).
  async hookErrors() {
    await this.session.execute(`
      const seen = window.__engineErrors = [];
      const lines = window.__engineConsole = [];
      for (const kind of ['log', 'debug', 'info', 'warn', 'error']) {
        const write = console[kind].bind(console);
        console[kind] = (...args) => {
          const text = args.map(String).join(' ');
          lines.push(text);
          if (kind === 'error') seen.push(text);
          write(...args);
        };
      }
      addEventListener('error', (e) => seen.push(String(e.error || e.message)));
      addEventListener('unhandledrejection', (e) => seen.push(String(e.reason)));`);
  }
  evaluate(fn, arg) {
    return this.session.execute(`return (${fn}).call(null, arguments[0]);`, [arg === undefined ? null : arg]);
  }
  click(selector) { return this.session.click(selector); }
  tap(selector) { return this.session.touch(selector); }
  keyDown(code) { return this.session.keys([{ type: 'keyDown', value: webDriverKey(code) }]); }
  keyUp(code) { return this.session.keys([{ type: 'keyUp', value: webDriverKey(code) }]); }
  screenshot(selector) { return this.session.elementScreenshot(selector); }
  errors() { return this.session.execute('return window.__engineErrors.slice();'); }
  consoleLines() { return this.session.execute('return window.__engineConsole.slice();'); }
  async hideFor(seconds) {
    await this.session.minimize();
    await sleep(seconds * 1000);
    await this.session.setWindowRect(kViewport.width, kViewport.height);
  }
  setViewport(width, height) { return this.session.setWindowRect(width, height); }
  async close() {
    await this.session.navigate('about:blank');
  }
}

class WebKitEngine {
  static async launch(workDir) {
    const started = [];
    try {
      const display = await startDisplay();
      started.push(display);
      const sound = await startSoundServer(workDir);
      started.push(sound);
      const port = await freePort();
      const home = path.join(workDir, 'webkit-home');
      fs.mkdirSync(home, { recursive: true });
      const log = fs.openSync(path.join(workDir, 'webkit-driver.log'), 'w');
      const driver = spawnServer(onPath('WebKitWebDriver'), [`--port=${port}`], {
        stdio: ['ignore', log, log],
        env: { ...process.env, ...display.env, ...sound.env, HOME: home, XDG_CACHE_HOME: path.join(home, 'cache'),
          XDG_DATA_HOME: path.join(home, 'data') },
      });
      fs.closeSync(log);
      started.push({ stop: () => stopServer(driver) });
      const base = `http://127.0.0.1:${port}`;
      const session = await WebKitEngine.connect(base, driver);
      await session.setWindowRect(kViewport.width, kViewport.height);
      return new WebKitEngine(session, sound, started);
    } catch (e) {
      for (const server of started.reverse()) await server.stop();
      throw e;
    }
  }
  // The driver listens a moment after it starts.
  static async connect(base, driver) {
    const capabilities = { 'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] } };
    for (let waited = 0; ; waited += kPollMilliseconds) {
      try {
        return await WebDriverSession.create(base, capabilities);
      } catch (e) {
        if (driver.exitCode !== null || waited > kDriverStartSeconds * 1000 || !/ECONNREFUSED/.test(e.message)) throw e;
      }
      await sleep(kPollMilliseconds);
    }
  }
  constructor(session, sound, started) {
    this.name = 'webkit';
    this.session = session;
    this.soundMissing = sound.reason || null;
    // Measured in a bare page too: the first call comes 1.1 to 1.5 s after
    // the node is made, then 6 to 16 calls of 4096 frames follow at once.
    this.scriptProcessorUnsteady = "WebKit's ScriptProcessor starts 1.1-1.5 s late, then catches up " +
      "in one burst of up to 16 calls, past the show's 1 s lead";
    this.touchMissing = null;
    this.viewportMissing = 'classic WebDriver sets the window, not the page\'s size or its pixel ratio';
    this.started = started;
  }
  async open(url, options = {}) {
    const page = new WebDriverPage(this.session);
    await this.session.navigate(url);
    await page.hookErrors();
    if (options.initScript) await page.evaluate(options.initScript);
    return page;
  }
  async close() {
    try {
      await this.session.delete();
    } finally {
      for (const server of this.started.reverse()) await server.stop();
    }
  }
}

const kLaunchers = { chromium: ChromiumEngine, firefox: FirefoxEngine, webkit: WebKitEngine };

// The engine NAME, started with its servers; WORK-DIR keeps their files.
function launchEngine(name, workDir) {
  if (!kEngines.includes(name)) throw new Error(`no engine ${name}: one of ${kEngines.join(', ')}`);
  return kLaunchers[name].launch(path.resolve(workDir));
}

module.exports = { launchEngine, kEngines };
