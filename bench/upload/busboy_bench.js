// busboy on the benchmark body for zemra_upload_bench: holds the body, and for every line read
// from stdin parses it once, fed in chunks of the given size, and prints "busboy_ms <time>".
// Usage: node busboy_bench.js <body file> <boundary> <chunk bytes>
'use strict';
const fs = require('fs');
const readline = require('readline');
const busboy = require('busboy');

const [bodyPath, boundary, chunkText] = process.argv.slice(2);
const body = fs.readFileSync(bodyPath);
const chunk = Number(chunkText || 100000);

function parseOnce() {
  return new Promise((resolve, reject) => {
    const bb = busboy({ headers: { 'content-type': `multipart/form-data; boundary=${boundary}` } });
    let bytes = 0;
    let parts = 0;
    bb.on('file', (name, stream) => {
      parts++;
      stream.on('data', (d) => { bytes += d.length; });
    });
    bb.on('field', () => { parts++; });
    bb.on('error', reject);
    bb.on('close', () => resolve({ parts, bytes }));
    let at = 0;
    const feed = () => {
      while (at < body.length) {
        const piece = body.subarray(at, at + chunk);
        at += chunk;
        if (!bb.write(piece)) { bb.once('drain', feed); return; }
      }
      bb.end();
    };
    feed();
  });
}

const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', () => {
  queue = queue.then(async () => {
    const t0 = process.hrtime.bigint();
    const result = await parseOnce();
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    if (result.parts !== 5) throw new Error(`busboy found ${result.parts} parts`);
    process.stdout.write(`busboy_ms ${ms.toFixed(3)}\n`);
  }).catch((e) => { console.error(e); process.exit(1); });
});
