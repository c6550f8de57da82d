// The export package's archive (ui/outputs/package-archive.js, with the
// records of core/outputs/package-zip.js) against JSZip 3.10 as the package
// used it before: entries as UTF-8 bytes, each with the compression its
// content calls for, generated with streamFiles. The bytes must be the same.

import test from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { packageArchive } from '../../host/web/scripts/ui/outputs/package-archive.js';
import { pictureCharacters, packageEntryCompression } from '../../host/web/scripts/core/outputs/package-compression.js';
import { crc32 } from '../../host/web/scripts/core/outputs/zip.js';
import { CRC_START, crcValue, crcOfPieces, entryOfArchive, utf8Bytes } from '../../host/web/scripts/core/outputs/package-zip.js';

// The archive as the package made it before: JSZip, fed each entry's UTF-8
// bytes with its compression and date.
async function withJsZip(entries) {
  const zip = new JSZip();
  for (const { name, pieces, date } of entries) {
    const text = pieces.join('');
    const compression = packageEntryCompression(pieces.reduce((n, p) => n + pictureCharacters(p), 0), text.length);
    zip.file(name, new TextEncoder().encode(text), { compression, date });
  }
  const chunks = [];
  await new Promise((resolve, reject) => {
    zip.generateInternalStream({ type: 'uint8array', streamFiles: true })
      .on('data', (chunk) => chunks.push(Buffer.from(chunk)))
      .on('error', reject)
      .on('end', resolve)
      .resume();
  });
  return Buffer.concat(chunks);
}

async function withArchive(entries) {
  const percents = [];
  const archive = packageArchive((p) => percents.push(p));
  for (const { name, pieces, date } of entries) archive.add(name, pieces, date);
  const blob = await archive.blob();
  return { bytes: Buffer.from(await blob.arrayBuffer()), percents, type: blob.type };
}

const picture = (n, seed) => {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  let s = 'data:image/jpeg;base64,';
  for (let i = 0; i < n; i++) s += alphabet[(i * 31 + seed * 7) % 64];
  return s;
};

test('the package archive has JSZip\'s bytes: stored and deflated entries, UTF-8 names, any second of a date', async () => {
  const dates = [new Date(Date.UTC(2024, 4, 1, 10, 0, 0)), new Date(Date.UTC(2031, 11, 31, 23, 59, 59)), new Date(Date.UTC(1999, 0, 9, 7, 3, 17))];
  const cases = [
    // Mostly pictures: stored.
    [
      { name: 'catalog-7.html', pieces: ['<!doctype html><p>کاتالوگ</p><img src="', picture(40000, 1), '">', '<tr>ردیف ۲</tr>'] },
      { name: 'backup.json', pieces: ['{\n  "products": [\n    {"name": "لامپ", "imageData": "', picture(70000, 2), '"}\n  ]\n}'] },
      { name: 'راهنما.txt', pieces: ['فایل catalog را با Chrome یا Edge باز کنید.'] },
    ],
    // Text only: deflated, one of them long enough for many of JSZip's chunks.
    [
      { name: 'catalog-1.html', pieces: Array.from({ length: 3000 }, (_, i) => `<tr><td>${i}</td><td>کالای ${i} \u200c نیم‌فاصله</td></tr>`) },
      { name: 'backup.json', pieces: ['{"a": 1}'] },
      { name: 'راهنما.txt', pieces: ['x'] },
    ],
    // Empty texts, an emoji (four UTF-8 bytes) and a lone surrogate (written as U+FFFD by both).
    [
      { name: 'a.txt', pieces: [] },
      { name: 'b.txt', pieces: ['', ''] },
      { name: 'c.html', pieces: [picture(5000, 3), '😀', 'a\ud800b', picture(9000, 4)] },
    ],
  ];
  for (const [k, entries] of cases.entries()) {
    const dated = entries.map((e, i) => ({ ...e, date: dates[(k + i) % dates.length] }));
    const expected = await withJsZip(dated);
    const { bytes, percents, type } = await withArchive(dated);
    assert.equal(type, 'application/zip');
    assert.equal(bytes.length, expected.length, `case ${k}: size`);
    assert.ok(bytes.equals(expected), `case ${k}: same bytes`);
    assert.deepEqual(percents, [...percents].sort((a, b) => a - b), `case ${k}: percents never go back`);
    assert.equal(percents[percents.length - 1], 100);
    // And it reads back.
    const read = await JSZip.loadAsync(bytes);
    for (const e of dated) assert.equal(await read.file(e.name).async('string'), e.pieces.join('').replace(/\ud800/g, '\ufffd'));
  }
});

test('the CRC of texts taken without writing them out is the CRC of their UTF-8 bytes', () => {
  const texts = ['abc', 'سلام', '', picture(1000, 5), '😀x'];
  const { parts, crc, size } = crcOfPieces(texts);
  const bytes = new TextEncoder().encode(texts.join(''));
  assert.equal(crcValue(crc), crc32(bytes));
  assert.equal(size, bytes.length);
  assert.equal(parts[0], 'abc', 'ASCII goes as it is');
  assert.ok(parts[1] instanceof Uint8Array, 'the rest as bytes');
  assert.equal(crcValue(CRC_START), 0);
});

test('an entry is read back from a one-entry archive of JSZip', async () => {
  const zip = new JSZip();
  zip.file('راهنما.txt', 'متن راهنما '.repeat(50), { compression: 'DEFLATE' });
  const bytes = await zip.generateAsync({ type: 'uint8array', streamFiles: true });
  const entry = entryOfArchive(bytes);
  assert.equal(entry.method, 8);
  assert.equal(entry.size, new TextEncoder().encode('متن راهنما '.repeat(50)).length);
  assert.equal(entry.data.length, entry.compressedSize);
});

test('texts are written as UTF-8 as TextEncoder writes them, lone surrogates included', () => {
  const encoder = new TextEncoder();
  const samples = ['', 'abc', 'سلام دنیا', '€ ‰ \u200c', '😀', 'a\ud800', '\udc00b', '\ud800\ud800\udc00', '\uffff\u0800\u07ff\u0080\u007f'];
  let seed = 1;
  for (let k = 0; k < 200; k++) {
    let s = '';
    for (let i = 0; i < 40; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      const pick = seed % 5;
      s += String.fromCharCode(pick === 0 ? seed % 0x80 : pick === 1 ? 0x600 + (seed % 0x100) : pick === 2 ? 0xD800 + (seed % 0x800) : pick === 3 ? seed % 0x10000 : 0x20);
    }
    samples.push(s);
  }
  for (const text of samples) assert.deepEqual([...utf8Bytes(text)], [...encoder.encode(text)], JSON.stringify(text));
});
