// A small client of classic WebDriver (HTTP and JSON), enough for the
// browser tests: one session, its window, scripts, clicks, keys and
// element screenshots.
//
//   const session = await WebDriverSession.create('http://127.0.0.1:4444', capabilities);
//   await session.navigate(url);
//   const value = await session.execute('return arguments[0] + 1', [41]);
//   await session.click('#overlay');
//   await session.keys([{ type: 'keyDown', value: '5' }]);
//   await session.touch('#overlay');                          // a tap at the element's centre
//   await session.minimize(); await session.setWindowRect(900, 720);
//   const png = await session.elementScreenshot('#canvas');   // a Buffer
//   await session.delete();
//
// Every command that the remote end answers with an error throws an Error
// naming the command and the remote end's error and message.
'use strict';
const http = require('http');

// W3C WebDriver's key of an element reference in JSON.
const kElementKey = 'element-6066-11e4-a52e-4f735466cecf';

// One command: METHOD PATH with an optional JSON body; resolves the
// answer's "value".
function command(base, method, path, body) {
  const url = new URL(path, base);
  const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
  const headers = data ? { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': data.length } : {};
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method: method, headers: headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        let answer;
        try {
          answer = JSON.parse(Buffer.concat(chunks).toString('utf8'));
        } catch (e) {
          reject(new Error(`WebDriver ${method} ${path}: HTTP ${response.statusCode}, not JSON`));
          return;
        }
        const value = answer.value;
        if (response.statusCode !== 200 || (value && value.error)) {
          reject(new Error(`WebDriver ${method} ${path}: ${value && value.error}: ${value && value.message}`));
          return;
        }
        resolve(value);
      });
    });
    request.on('error', reject);
    if (data) request.write(data);
    request.end();
  });
}

class WebDriverSession {
  static async create(base, capabilities) {
    const value = await command(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new WebDriverSession(base, value.sessionId, value.capabilities);
  }

  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  send(method, path, body) {
    return command(this.base, method, `/session/${this.id}${path}`, body);
  }

  navigate(url) {
    return this.send('POST', '/url', { url: url });
  }

  setWindowRect(width, height) {
    return this.send('POST', '/window/rect', { width: width, height: height });
  }

  // The remote end awaits a promise the script returns.
  execute(script, args) {
    return this.send('POST', '/execute/sync', { script: script, args: args || [] });
  }

  async element(selector) {
    const found = await this.send('POST', '/element', { using: 'css selector', value: selector });
    return found[kElementKey];
  }

  async click(selector) {
    await this.send('POST', `/element/${await this.element(selector)}/click`, {});
  }

  // Key actions of one keyboard input source, performed in order.
  keys(actions) {
    return this.send('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: actions }] });
  }

  // A finger's tap at the element's centre.
  async touch(selector) {
    const origin = { [kElementKey]: await this.element(selector) };
    await this.send('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' },
        actions: [{ type: 'pointerMove', origin: origin, x: 0, y: 0 }, { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 }],
      }],
    });
  }

  minimize() {
    return this.send('POST', '/window/minimize', {});
  }

  async elementScreenshot(selector) {
    const base64 = await this.send('GET', `/element/${await this.element(selector)}/screenshot`);
    return Buffer.from(base64, 'base64');
  }

  delete() {
    return this.send('DELETE', '');
  }
}

module.exports = { WebDriverSession };
