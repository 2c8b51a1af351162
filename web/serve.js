// node web/serve.js DIR [PORT]: serves the static site in DIR on
// 127.0.0.1 and prints its address. PORT, or else ORMEL_WEB_PORT, or 8080;
// 0 picks a free one. Any static web server does as well; this one needs
// nothing beyond node, which the browser build needs anyway.
//
// It answers GET and HEAD only (405 otherwise), never outside DIR (403),
// 400 to a target it cannot read, and stays up whatever it is sent. A file
// with a .br or .gz copy beside it (the build makes both) goes out as that
// copy to a client that accepts the encoding, with Vary: Accept-Encoding.
// Every answer carries ETag and Last-Modified, and a request whose
// If-None-Match or If-Modified-Since still holds gets 304.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};
// Preferred first: brotli packs the wasm a quarter smaller than gzip.
const encodings = [{ name: 'br', suffix: '.br' }, { name: 'gzip', suffix: '.gz' }];

// The encodings of an Accept-Encoding header with a quality above 0.
function accepted(header) {
  const result = new Set();
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q !== undefined && !(parseFloat(q.slice(2)) > 0))) result.add(name);
  }
  return result;
}

// The path of the request target, decoded, or null when it is no path
// (malformed escapes, a NUL, neither origin- nor absolute-form).
function targetPath(url) {
  let pathname = url.split('?')[0].split('#')[0];
  if (!pathname.startsWith('/')) {
    try {
      pathname = new URL(url).pathname;
    } catch (e) {
      return null;
    }
  }
  try {
    pathname = decodeURIComponent(pathname);
  } catch (e) {
    return null;
  }
  return pathname.includes('\0') ? null : pathname;
}

function statFile(file) {
  try {
    const stat = fs.statSync(file);
    return stat.isFile() ? stat : null;
  } catch (e) {
    return null;
  }
}

// What to send for a file: the original or a copy the client accepts that
// is not older than it.
function representation(file, stat, acceptEncoding) {
  const wanted = accepted(acceptEncoding);
  for (const encoding of encodings) {
    if (!wanted.has(encoding.name) && !wanted.has('*')) continue;
    const copy = statFile(file + encoding.suffix);
    if (copy && copy.mtimeMs >= stat.mtimeMs) return { file: file + encoding.suffix, stat: copy, encoding: encoding.name };
  }
  return { file, stat, encoding: null };
}

function hasCopies(file) {
  return encodings.some((encoding) => statFile(file + encoding.suffix) !== null);
}

function etagOf(sent) {
  return `"${sent.stat.size.toString(16)}-${Math.floor(sent.stat.mtimeMs).toString(16)}${sent.encoding ? '-' + sent.encoding : ''}"`;
}

// If-None-Match decides when present; If-Modified-Since only without it.
function notModified(request, etag, modified) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) return match.split(',').some((tag) => tag.trim() === etag || tag.trim() === '*');
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(modified / 1000) * 1000 <= since;
}

function plain(response, status, text, headers = {}) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers }).end(text + '\n');
}

function answer(base, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    plain(response, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
    return;
  }
  const pathname = targetPath(request.url);
  if (pathname === null) {
    plain(response, 400, 'bad request target');
    return;
  }
  // Resolved first, then held to the site: a sibling folder whose name
  // starts with the site's is outside it too.
  let file = path.resolve(base, '.' + pathname);
  if (file !== base && !file.startsWith(base + path.sep)) {
    plain(response, 403, 'outside the site');
    return;
  }
  if (file === base || pathname.endsWith('/')) file = path.join(file, 'index.html');
  const stat = statFile(file);
  if (!stat) {
    plain(response, 404, 'not found');
    return;
  }
  const sent = representation(file, stat, request.headers['accept-encoding']);
  const headers = {
    'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
    ETag: etagOf(sent),
    'Last-Modified': new Date(stat.mtimeMs).toUTCString(),
  };
  if (sent.encoding) headers['Content-Encoding'] = sent.encoding;
  if (sent.encoding || hasCopies(file)) headers.Vary = 'Accept-Encoding';
  if (notModified(request, headers.ETag, stat.mtimeMs)) {
    delete headers['Content-Type'];
    response.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = sent.stat.size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  const stream = fs.createReadStream(sent.file);
  stream.on('error', () => response.destroy());
  stream.pipe(response);
}

// onListening(server, address) once it listens; onError(error) if it cannot.
function serve(root, port, onListening, onError) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    try {
      answer(base, request, response);
    } catch (e) {
      if (!response.headersSent) plain(response, 500, 'internal error');
      else response.destroy();
    }
  });
  // A request node cannot parse (a broken request line, headers too large)
  // ends its connection, never the server.
  server.on('clientError', (error, socket) => {
    if (!socket.writable) return;
    const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
    socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  });
  server.on('error', (error) => {
    if (onError) onError(error);
    else throw error;
  });
  server.listen(port, '127.0.0.1', () => onListening(server, `http://127.0.0.1:${server.address().port}/`));
  return server;
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2];
  const given = process.argv[3] !== undefined ? process.argv[3] : process.env.ORMEL_WEB_PORT || '8080';
  const port = /^[0-9]+$/.test(given) ? parseInt(given, 10) : NaN;
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('usage: node web/serve.js SITE-DIR [PORT]   (SITE-DIR holds index.html)');
    process.exit(2);
  }
  if (!(port >= 0 && port <= 65535)) {
    console.error(`serve.js: the port must be 0 to 65535, not "${given}" (set ORMEL_WEB_PORT; 0 picks a free one)`);
    process.exit(2);
  }
  serve(root, port, (server, address) => console.log(`Serving ${path.resolve(root)} at ${address}`), (error) => {
    if (error.code === 'EADDRINUSE')
      console.error(`serve.js: port ${port} is in use; set ORMEL_WEB_PORT to another (0 picks a free one)`);
    else console.error(`serve.js: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}
