// A server for the loading cases: it serves a copy of the site as a
// badly set up host would, file by file.
//
//   const server = await serveSite(dir, {
//     'ormel.wasm': { type: 'application/octet-stream', bytesPerSecond: 200000 },
//   });
//   server.address                       // http://127.0.0.1:PORT/
//   server.set('ormel.wasm', { hold: true });  // from the next request on
//   server.drop();                             // ends every answer being sent
//   await server.close();
//
// A file's rule may give its Content-Type (`type`), other bytes to send in
// its place (`body`), a rate to send it at (`bytesPerSecond`), or `hold`,
// which sends half of it and then waits until drop() breaks the
// connection. Files without a rule go out as web/serve.js sends them; a
// missing file is a 404.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
};
const kSliceMilliseconds = 50;

function send(response, data, rule) {
  const perSlice = rule.bytesPerSecond ? Math.max(1, Math.round(rule.bytesPerSecond * kSliceMilliseconds / 1000)) : data.length;
  const end = rule.hold ? data.length >> 1 : data.length;
  let at = 0;
  const next = () => {
    if (response.destroyed) return;
    if (at >= end) {
      if (!rule.hold) response.end();
      return;
    }
    response.write(data.subarray(at, Math.min(end, at + perSlice)));
    at += perSlice;
    if (rule.bytesPerSecond) setTimeout(next, kSliceMilliseconds);
    else setImmediate(next);
  };
  next();
}

function serveSite(dir, rules = {}) {
  const current = { ...rules };
  const sending = new Set();
  const server = http.createServer((request, response) => {
    sending.add(response);
    response.on('close', () => sending.delete(response));
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.basename(name));
    const rule = current[path.basename(name)] || {};
    fs.readFile(file, (error, contents) => {
      const data = rule.body || contents;
      if (!data) {
        response.writeHead(404, 'Not Found', { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      response.writeHead(200, {
        'Content-Type': rule.type || kTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': data.length,
        'Cache-Control': 'no-store',
      });
      send(response, data, rule);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      address: `http://127.0.0.1:${server.address().port}/`,
      set: (file, rule) => { current[file] = rule; },
      drop: () => { for (const response of sending) response.destroy(); },
      close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    }));
  });
}

module.exports = { serveSite };
