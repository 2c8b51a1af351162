// The site server, run as ./run.sh runs it, against what a hostile or
// careless client sends, and the compressed copies the build makes.
//
//   node tests/web/serve_test.js WORK-DIR
//
// Makes a small site in WORK-DIR/site (with a sibling WORK-DIR/site-private
// that must stay out of reach), compresses it with web/compress_site.js,
// starts node web/serve.js on a free port, and sends raw requests (the ones
// http.request would tidy up go over a socket as written). After every
// request the server must still answer. Closes with
// "serve: N passed, M failed" and removes WORK-DIR.
'use strict';
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
const { Cases } = require('./cases.js');

const workDir = process.argv[2];
if (!workDir) {
  console.error('usage: node tests/web/serve_test.js WORK-DIR');
  process.exit(2);
}
const repo = path.resolve(__dirname, '../..');
const serveScript = path.join(repo, 'web/serve.js');
const site = path.join(workDir, 'site');
const secret = 'the private sibling\n';
const pageScript = 'console.log("ormel");\n'.repeat(200);

function makeSite() {
  fs.rmSync(workDir, { recursive: true, force: true });
  fs.mkdirSync(site, { recursive: true });
  fs.mkdirSync(path.join(workDir, 'site-private'));
  fs.writeFileSync(path.join(workDir, 'site-private', 'secret.txt'), secret);
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>Ormel</title>\n');
  fs.writeFileSync(path.join(site, 'page.js'), pageScript);
  fs.writeFileSync(path.join(site, 'plain.txt'), 'no copies of this one\n');
  execFileSync(process.execPath, [path.join(repo, 'web/compress_site.js'), path.join(site, 'index.html'),
    path.join(site, 'page.js')]);
}

// Starts the server as run.sh does; resolves with the child and its port.
function startServer(port, env = {}) {
  const child = spawn(process.execPath, [serveScript, site, ...(port === undefined ? [] : [String(port)])],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve({ code, out, err })));
  const listening = new Promise((resolve, reject) => {
    child.stdout.on('data', () => {
      const m = /http:\/\/127\.0\.0\.1:([0-9]+)\//.exec(out);
      if (m) resolve(parseInt(m[1], 10));
    });
    exited.then((r) => reject(new Error(`the server exited (${r.code}): ${r.err}`)));
  });
  listening.catch(() => {});  // a case that expects the exit awaits that instead
  return { child, listening, exited };
}

// Sends bytes as they are (a request asks the server to close after it);
// resolves with the status code and the raw reply.
function raw(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (d) => chunks.push(d));
    socket.on('end', () => {
      const reply = Buffer.concat(chunks);
      const m = /^HTTP\/1\.1 ([0-9]{3})/.exec(reply.toString('latin1'));
      resolve({ status: m ? parseInt(m[1], 10) : 0, reply });
    });
    socket.on('error', reject);
    socket.write(text);
  });
}

function get(port, target, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, path: target, method, headers, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (d) => chunks.push(d));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    request.on('error', reject);
    request.end();
  });
}

function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// Request line (and headers) as sent, and the status it must get.
const kHostile = [
  ['a malformed escape', 'GET /%E0%A4%A HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 400],
  ['a lone percent', 'GET /% HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 400],
  ['an empty first segment', 'GET // HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 200],
  ['an escaped NUL', 'GET /index.html%00.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 400],
  ['up into a sibling named like the site, escaped', 'GET /..%2fsite-private%2fsecret.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 403],
  ['up into the sibling, as written', 'GET /../site-private/secret.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 403],
  ['up with escaped dots', 'GET /%2e%2e/site-private/secret.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 403],
  ['up and back in', 'GET /../site/page.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 200],
  ['an absolute URL', 'GET http://127.0.0.1/plain.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 200],
  ['no leading slash', 'GET plain.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 400],
  ['a file that is not there', 'GET /missing.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 404],
  ['a folder without its slash', 'GET /.. HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 403],
  ['POST', 'POST / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 3\r\n\r\nabc', 405],
  ['PUT', 'PUT /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n', 405],
  ['DELETE', 'DELETE /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 405],
  ['OPTIONS *', 'OPTIONS * HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 405],
  ['a broken request line', '\x01\x02 garbage\r\n\r\n', 400],
  ['headers beyond the limit', `GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Long: ${'a'.repeat(100000)}\r\n\r\n`, 431],
];

async function main() {
  makeSite();
  const cases = new Cases();
  const server = startServer(0);
  const port = await server.listening;
  try {
    await cases.run('port 0 picks a free port and prints it', async () => {
      expect(port > 0, `port ${port}`);
      expect((await get(port, '/')).status === 200, 'the printed address answers');
    });

    for (const [name, text, status] of kHostile) {
      await cases.run(`hostile: ${name} gets ${status}, and the server stays up`, async () => {
        const { status: got, reply } = await raw(port, text);
        expect(got === status, `status ${got}`);
        expect(!reply.toString('latin1').includes(secret.trim()), 'the sibling leaked');
        expect((await get(port, '/plain.txt')).status === 200, 'no answer afterwards');
      });
    }
    await cases.run('405 names the methods allowed', async () => {
      const r = await get(port, '/', {}, 'POST');
      expect(r.status === 405 && r.headers.allow === 'GET, HEAD', `${r.status} ${r.headers.allow}`);
    });

    // Accept-Encoding -> the encoding sent.
    const kEncodings = [['br, gzip', 'br'], ['gzip, deflate', 'gzip'], ['br;q=0, gzip', 'gzip'],
      ['', undefined], ['identity', undefined], ['*', 'br']];
    for (const [acceptEncoding, sent] of kEncodings) {
      await cases.run(`Accept-Encoding "${acceptEncoding}" gets ${sent || 'the file itself'}`, async () => {
        const r = await get(port, '/page.js', { 'Accept-Encoding': acceptEncoding });
        expect(r.status === 200, `status ${r.status}`);
        expect(r.headers['content-encoding'] === sent, `Content-Encoding ${r.headers['content-encoding']}`);
        expect(r.headers.vary === 'Accept-Encoding', `Vary ${r.headers.vary}`);
        expect(r.headers['content-type'] === 'text/javascript; charset=utf-8', r.headers['content-type']);
        const body = sent === 'br' ? zlib.brotliDecompressSync(r.body) : sent === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
        expect(body.toString() === pageScript, 'the body is not the file');
        expect(Number(r.headers['content-length']) === r.body.length, 'Content-Length');
        if (sent) expect(r.body.length < pageScript.length / 4, `${r.body.length} bytes compressed`);
      });
    }
    await cases.run('a file without copies goes out as it is, with no Vary', async () => {
      const r = await get(port, '/plain.txt', { 'Accept-Encoding': 'br, gzip' });
      expect(r.headers['content-encoding'] === undefined && r.headers.vary === undefined, JSON.stringify(r.headers));
    });
    await cases.run('HEAD gives the headers of GET and no body', async () => {
      const g = await get(port, '/page.js', { 'Accept-Encoding': 'gzip' });
      const h = await get(port, '/page.js', { 'Accept-Encoding': 'gzip' }, 'HEAD');
      expect(h.status === 200 && h.body.length === 0, `${h.status}, ${h.body.length} bytes`);
      for (const name of ['content-length', 'content-encoding', 'etag', 'last-modified'])
        expect(h.headers[name] === g.headers[name], name);
    });

    await cases.run('each encoding has its own ETag; validators give 304 while they hold', async () => {
      const tags = new Set();
      for (const encoding of ['br', 'gzip', 'identity']) {
        const r = await get(port, '/page.js', { 'Accept-Encoding': encoding });
        tags.add(r.headers.etag);
        const same = await get(port, '/page.js', { 'Accept-Encoding': encoding, 'If-None-Match': r.headers.etag });
        expect(same.status === 304 && same.body.length === 0, `If-None-Match: ${same.status}`);
        expect(same.headers.etag === r.headers.etag, 'the 304 carries the ETag');
        const since = await get(port, '/page.js', { 'Accept-Encoding': encoding, 'If-Modified-Since': r.headers['last-modified'] });
        expect(since.status === 304, `If-Modified-Since: ${since.status}`);
        const other = await get(port, '/page.js', { 'Accept-Encoding': encoding, 'If-None-Match': '"other"' });
        expect(other.status === 200, `another ETag: ${other.status}`);
        const older = await get(port, '/page.js', { 'Accept-Encoding': encoding,
          'If-Modified-Since': new Date(Date.parse(r.headers['last-modified']) - 60000).toUTCString() });
        expect(older.status === 200, `an older date: ${older.status}`);
      }
      expect(tags.size === 3, [...tags].join(' '));
    });
    await cases.run('a copy older than its file is not sent', async () => {
      const file = path.join(site, 'page.js');
      const later = new Date(Date.now() + 10000);
      fs.utimesSync(file, later, later);
      const r = await get(port, '/page.js', { 'Accept-Encoding': 'br, gzip' });
      expect(r.headers['content-encoding'] === undefined, `sent ${r.headers['content-encoding']}`);
      expect(r.body.toString() === pageScript, 'the body is not the file');
    });

    await cases.run('a port in use: one line naming ORMEL_WEB_PORT, status 1', async () => {
      const second = startServer(port);
      const { code, err } = await second.exited;
      expect(code === 1, `status ${code}`);
      expect(err.trim().split('\n').length === 1 && err.includes('ORMEL_WEB_PORT'), err);
    });
    await cases.run('ORMEL_WEB_PORT=0 without a port argument picks a free one', async () => {
      const other = startServer(undefined, { ORMEL_WEB_PORT: '0' });
      const otherPort = await other.listening;
      expect(otherPort > 0 && otherPort !== port, `port ${otherPort}`);
      expect((await get(otherPort, '/')).status === 200, 'no answer');
      other.child.kill();
      await other.exited;
    });
    await cases.run('a port that is no number is refused', async () => {
      const { code, err } = await startServer('80a').exited;
      expect(code === 2 && err.includes('ORMEL_WEB_PORT'), `${code} ${err}`);
    });
  } finally {
    server.child.kill();
    await server.exited;
    fs.rmSync(workDir, { recursive: true, force: true });
  }
  console.log(`serve: ${cases.passed} passed, ${cases.failed} failed`);
  process.exit(cases.failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
