'use strict';

// Hostile picture files for the editor's tests and the benchmarks: true PNGs
// of a huge side (one bit a pixel, all black, so a few megabytes on disk
// but gigabytes decoded) and a HEIC file as an iPhone starts one.

const zlib = require('node:zlib');

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xFFFFFFFF;
  for (const byte of buf) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// A real `side` by `side` PNG (greyscale, one bit a pixel), made once per side.
const made = new Map();
function hugePng(side) {
  if (!made.has(side)) {
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(side, 0);
    ihdr.writeUInt32BE(side, 4);
    ihdr[8] = 1; // bit depth
    ihdr[9] = 0; // greyscale
    const row = Buffer.alloc(1 + Math.ceil(side / 8)); // filter byte 0, then the row's bits
    const rows = 64;
    const block = Buffer.concat(Array(rows).fill(row));
    const deflate = zlib.createDeflate({ level: 9 });
    const parts = [];
    deflate.on('data', (c) => parts.push(c));
    const done = new Promise((resolve) => deflate.on('end', resolve));
    for (let y = 0; y < side; y += rows) deflate.write(y + rows <= side ? block : Buffer.concat(Array(side - y).fill(row)));
    deflate.end();
    made.set(side, done.then(() => Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
      chunk('IHDR', ihdr), chunk('IDAT', Buffer.concat(parts)), chunk('IEND', Buffer.alloc(0)),
    ])));
  }
  return made.get(side);
}

// The boxes an iPhone's HEIC starts with: 'ftyp' (brand heic), then 'meta'
// with the picture's extent (4032 by 3024), then coded data the browser
// cannot decode.
function heicFile() {
  const box = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(8 + body.length, 0);
    head.write(type, 4, 'ascii');
    return Buffer.concat([head, body]);
  };
  const ispe = Buffer.alloc(12);
  ispe.writeUInt32BE(4032, 4);
  ispe.writeUInt32BE(3024, 8);
  return Buffer.concat([
    box('ftyp', Buffer.from('heic\0\0\0\0mif1heic', 'latin1')),
    box('meta', Buffer.concat([Buffer.alloc(4), box('iprp', box('ipco', box('ispe', ispe)))])),
    box('mdat', Buffer.alloc(4096, 0x5A)),
  ]);
}

module.exports = { hugePng, heicFile, crc32 };
