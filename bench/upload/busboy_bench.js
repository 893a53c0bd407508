// Times busboy on the benchmark body, fed in 64 KiB chunks; prints "busboy_ms <best of rounds>".
// Usage: node busboy_bench.js <body file> <boundary> [rounds]
'use strict';
const fs = require('fs');
const busboy = require('busboy');

const [bodyPath, boundary, roundsText] = process.argv.slice(2);
const body = fs.readFileSync(bodyPath);
const rounds = Number(roundsText || 5);
const chunk = 64 * 1024;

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

(async () => {
  let best = Infinity;
  let result;
  for (let i = 0; i < rounds; i++) {
    const t0 = process.hrtime.bigint();
    result = await parseOnce();
    best = Math.min(best, Number(process.hrtime.bigint() - t0) / 1e6);
  }
  console.log(`busboy_parts ${result.parts}`);
  console.log(`busboy_file_bytes ${result.bytes}`);
  console.log(`busboy_ms ${best.toFixed(1)}`);
})().catch((e) => { console.error(e); process.exit(1); });
