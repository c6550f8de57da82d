import test from 'node:test';
import assert from 'node:assert/strict';
import { Buffer } from 'node:buffer';
import * as bounds from '../../host/web/scripts/core/pictures/picture-bounds.js';

const bytes = (...parts) => Buffer.concat(parts.map((p) => (typeof p === 'string' ? Buffer.from(p, 'latin1') : Buffer.from(p))));
const u32be = (n) => { const b = Buffer.alloc(4); b.writeUInt32BE(n); return b; };
const u16be = (n) => { const b = Buffer.alloc(2); b.writeUInt16BE(n); return b; };
const u16le = (n) => { const b = Buffer.alloc(2); b.writeUInt16LE(n); return b; };
const u32le = (n) => { const b = Buffer.alloc(4); b.writeInt32LE(n); return b; };
const u24le = (n) => Buffer.from([n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF]);

const png = (w, h) => bytes([0x89], 'PNG\r\n\x1a\n', u32be(13), 'IHDR', u32be(w), u32be(h), [8, 6, 0, 0, 0]);
// A JPEG whose frame header comes after a long metadata segment, as a camera's does.
const jpeg = (w, h, sof = 0xC2) => bytes([0xFF, 0xD8], [0xFF, 0xE1], u16be(60002), Buffer.alloc(60000),
  [0xFF, 0xC4], u16be(4), [0, 0], [0xFF, sof], u16be(11), [8], u16be(h), u16be(w), [1, 1, 0x11, 0]);
const iso = (brand, compatible, w, h) => {
  const ftyp = bytes(brand, u32be(0), ...compatible);
  return bytes(u32be(8 + ftyp.length), 'ftyp', ftyp, u32be(20), 'ispe', u32be(0), u32be(w), u32be(h));
};

test('the kind and size of a picture come from its first bytes', () => {
  const cases = [
    ['png', png(20000, 20000), 'png', 20000, 20000],
    ['jpeg after 60 KB of metadata', jpeg(4000, 3000), 'jpeg', 4000, 3000],
    ['baseline jpeg', jpeg(640, 480, 0xC0), 'jpeg', 640, 480],
    ['jpeg cut before its frame header', jpeg(640, 480).subarray(0, 30000), 'jpeg', null, null],
    ['gif', bytes('GIF89a', u16le(320), u16le(200), Buffer.alloc(8)), 'gif', 320, 200],
    ['webp lossy', bytes('RIFF', u32le(100), 'WEBP', 'VP8 ', u32le(50), Buffer.alloc(6), u16le(800), u16le(600)), 'webp', 800, 600],
    ['webp lossless', bytes('RIFF', u32le(100), 'WEBP', 'VP8L', u32le(50), [0x2F], u32le((799) | (599 << 14))), 'webp', 800, 600],
    ['webp extended', bytes('RIFF', u32le(100), 'WEBP', 'VP8X', u32le(10), Buffer.alloc(4), u24le(39999), u24le(39999)), 'webp', 40000, 40000],
    ['bmp bottom-up', bytes('BM', Buffer.alloc(12), u32le(40), u32le(1024), u32le(768)), 'bmp', 1024, 768],
    ['bmp top-down', bytes('BM', Buffer.alloc(12), u32le(40), u32le(1024), u32le(-768)), 'bmp', 1024, 768],
    ['heic', iso('heic', ['mif1', 'heic'], 4032, 3024), 'heic', 4032, 3024],
    ['heif by compatible brand', iso('msf1', ['mif1'], 100, 100), 'heic', 100, 100],
    ['avif', iso('avif', ['mif1', 'avif'], 1200, 800), 'avif', 1200, 800],
    ['text', bytes('hello, not a picture at all'), 'unknown', null, null],
    ['empty', bytes(''), 'unknown', null, null],
  ];
  for (const [what, file, kind, width, height] of cases) {
    assert.deepEqual(bounds.pictureHeader(new Uint8Array(file)), { kind, width, height }, what);
  }
});

test('a picture over the bounds, or one the browser cannot decode, is refused with why and what to do', () => {
  const MB = 1024 * 1024;
  const header = (kind, width, height) => ({ kind, width, height });
  const cases = [
    [1 * MB, header('png', 4000, 3000), null],
    [1 * MB, header('jpeg', 8000, 6000), null],
    [1 * MB, header('png', 16384, 3000), null],
    [1 * MB, header('png', 20000, 20000), /^این عکس ۲۰٬۰۰۰ در ۲۰٬۰۰۰ پیکسل است/],
    [1 * MB, header('png', 40000, 40000), /^این عکس ۴۰٬۰۰۰ در ۴۰٬۰۰۰ پیکسل است/],
    [1 * MB, header('png', 16385, 10), /پیکسل در هر ضلع/],
    [1 * MB, header('jpeg', 9000, 6000), /میلیون پیکسل/],
    [41 * MB, header('jpeg', 1000, 1000), /^این فایل ۴۱ مگابایت است/],
    [1 * MB, header('heic', 4032, 3024), /^این عکس HEIC است/],
    [1 * MB, header('unknown', null, null), /^این فایل عکسی نیست/],
    [1 * MB, header('jpeg', null, null), /^اندازه این عکس از فایل خوانده نشد/],
    [1 * MB, header('png', 0, 100), /^اندازه این عکس از فایل خوانده نشد/],
  ];
  for (const [size, h, expected] of cases) {
    const refusal = bounds.pictureRefusal(size, h);
    if (expected === null) assert.equal(refusal, null, JSON.stringify(h));
    else {
      assert.match(refusal, expected, JSON.stringify(h));
      assert.match(refusal, /JPEG یا PNG ذخیره کنید/, 'says what to do');
    }
  }
});

test('a picture is decoded with its larger side at most the bound', () => {
  const cases = [[4000, 3000, 900, 900, 675], [3000, 4000, 900, 675, 900], [640, 480, 900, 640, 480], [16000, 1, 900, 900, 1]];
  for (const [w, h, max, width, height] of cases) assert.deepEqual(bounds.decodeSize(w, h, max), { width, height });
});
