// node web/compress_site.js FILE...: writes FILE.gz and FILE.br beside each
// FILE (gzip at level 9, brotli at quality 11), for servers that send a
// copy to clients accepting its encoding (web/serve.js does). Each copy is
// written under a working name and renamed when complete.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function writeCopy(file, suffix, data) {
  const working = `${file}${suffix}.part-${process.pid}`;
  fs.writeFileSync(working, data);
  fs.renameSync(working, file + suffix);
}

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node web/compress_site.js FILE...');
  process.exit(2);
}
for (const file of files) {
  const data = fs.readFileSync(file);
  writeCopy(file, '.gz', zlib.gzipSync(data, { level: zlib.constants.Z_BEST_COMPRESSION }));
  writeCopy(file, '.br', zlib.brotliCompressSync(data, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  }));
}
