// The browser engines the page is tested in, behind one small interface,
// so that the cases are written once:
//
//   const engine = await launchEngine('firefox', workDir);   // 'chromium', 'firefox' or 'webkit'
//   engine.soundMissing        // null, or why this run has no sound device
//   engine.realtimePcmUnsteady // null, or why the sound played in real time
//                              // cannot be compared sample for sample here
//   const page = await engine.open(url, { initScript: () => { ... } });
//   await page.evaluate((arg) => ..., arg);       // a JSON value back
//   await page.waitFor((arg) => ..., arg, seconds, 'what');
//   await page.click('#overlay');                 // real input: a user gesture
//   await page.keyDown('Digit5'); await page.keyUp('Digit5');   // KeyboardEvent.code
//   await page.text('#overlay-text'); await page.visible('#overlay');
//   const png = await page.screenshot('#canvas'); // a Buffer
//   await page.errors();                          // console errors and uncaught exceptions
//   await page.close(); await engine.close();
//
// Chromium: Debian's chromium (the one on PATH), headless, driven by
// playwright-core; its software WebGL (SwiftShader) and its own audio
// output. Firefox: Debian's firefox-esr, headless, driven over WebDriver
// BiDi by puppeteer-core; WebGL on Mesa through EGL (forced, since a
// headless Firefox would otherwise refuse it), Web Audio into a private
// PulseAudio null sink. WebKit: Debian's WebKitWebDriver with its
// MiniBrowser, on a private Xvfb, driven over classic WebDriver by our own
// client (webdriver_client.js); Web Audio into the same kind of null sink.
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

// Playwright's and puppeteer's pages, alike in what the cases use.
class LibraryPage extends Page {
  constructor(page, screenshotOf) {
    super();
    this.page = page;
    this.screenshotOf = screenshotOf;
    this.seen = [];
    page.on('console', (m) => { if (m.type() === 'error') this.seen.push(m.text()); });
    page.on('pageerror', (e) => this.seen.push(String(e)));
  }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg === undefined ? null : arg); }
  click(selector) { return this.page.click(selector); }
  keyDown(code) { return this.page.keyboard.down(code); }
  keyUp(code) { return this.page.keyboard.up(code); }
  screenshot(selector) { return this.screenshotOf(this.page, selector); }
  async errors() { return this.seen.slice(); }
  close() { return this.page.close(); }
}

class ChromiumEngine {
  static async launch() {
    const { chromium } = require('playwright-core');
    const browser = await chromium.launch({
      executablePath: onPath('chromium'),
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
    this.realtimePcmUnsteady = null;
  }
  async open(url, options = {}) {
    const page = await this.browser.newPage({ viewport: kViewport });
    const wrapped = new LibraryPage(page, async (p, selector) => p.locator(selector).screenshot());
    if (options.initScript) await page.addInitScript(options.initScript);
    await page.goto(url);
    return wrapped;
  }
  close() { return this.browser.close(); }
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
      });
      return new FirefoxEngine(browser, sound);
    } catch (e) {
      await sound.stop();
      throw e;
    }
  }
  constructor(browser, sound) {
    this.name = 'firefox';
    this.browser = browser;
    this.sound = sound;
    this.soundMissing = sound.reason || null;
    this.realtimePcmUnsteady = null;
  }
  async open(url, options = {}) {
    const page = await this.browser.newPage();
    await page.setViewport(kViewport);
    const wrapped = new LibraryPage(page, async (p, selector) => Buffer.from(await (await p.$(selector)).screenshot()));
    if (options.initScript) await page.evaluateOnNewDocument(options.initScript);
    await page.goto(url);
    return wrapped;
  }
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
  // Error hooks of our own, installed after the load (see the top).
  async hookErrors() {
    await this.session.execute(`
      const seen = window.__engineErrors = [];
      const error = console.error.bind(console);
      console.error = (...args) => { seen.push(args.map(String).join(' ')); error(...args); };
      addEventListener('error', (e) => seen.push(String(e.error || e.message)));
      addEventListener('unhandledrejection', (e) => seen.push(String(e.reason)));`);
  }
  evaluate(fn, arg) {
    return this.session.execute(`return (${fn}).call(null, arguments[0]);`, [arg === undefined ? null : arg]);
  }
  click(selector) { return this.session.click(selector); }
  keyDown(code) { return this.session.keys([{ type: 'keyDown', value: webDriverKey(code) }]); }
  keyUp(code) { return this.session.keys([{ type: 'keyUp', value: webDriverKey(code) }]); }
  screenshot(selector) { return this.session.elementScreenshot(selector); }
  errors() { return this.session.execute('return window.__engineErrors.slice();'); }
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
    this.realtimePcmUnsteady = "WebKit's ScriptProcessor starts 1.1-1.5 s late, then catches up " +
      "in one burst of up to 16 calls, past the show's 1 s lead";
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
