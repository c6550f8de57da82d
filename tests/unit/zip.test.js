// The page's zip writer: exact bytes for the small cases, and archives read
// back by independent readers (JSZip, unzip, Python).

import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import JSZip from 'jszip';
import { makeZip, crc32, u16, u32, concat } from '../../host/web/scripts/core/outputs/zip.js';

// makeZip on [name, text] pairs; resolves with the bytes and the Blob's type.
async function zipInPage(entries) {
  const blob = makeZip(new Map(entries));
  return { buf: Buffer.from(await blob.arrayBuffer()), type: blob.type };
}

const hex = (s) => Buffer.from(s.replace(/\s+/g, ''), 'hex');

test('small archives are byte-exact', async () => {
  const cases = [
    {
      what: 'no entries: the end record alone',
      entries: [],
      expected: hex('504b0506 0000 0000 0000 0000 00000000 00000000 0000'),
    },
    {
      what: 'a.txt holding abc',
      entries: [['a.txt', 'abc']],
      expected: Buffer.concat([
        // local header, name, data (38 bytes)
        hex('504b0304 1400 0000 0000 0000 0000 c2412435 03000000 03000000 0500 0000'),
        Buffer.from('a.txtabc'),
        // central header and name (51 bytes)
        hex('504b0102 1400 1400 0000 0000 0000 0000 c2412435 03000000 03000000 0500 0000 0000 0000 0000 00000000 00000000'),
        Buffer.from('a.txt'),
        // end record: one entry, directory of 51 bytes at offset 38
        hex('504b0506 0000 0000 0100 0100 33000000 26000000 0000'),
      ]),
    },
  ];
  for (const c of cases) {
    const { buf, type } = await zipInPage(c.entries);
    assert.equal(buf.toString('hex'), c.expected.toString('hex'), c.what);
    assert.equal(type, 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', c.what);
  }
  const { buf } = await zipInPage([['a.txt', 'abc']]);
  assert.equal(buf.length, 111);
});

test('sizes count UTF-8 bytes, the flag marks non-ASCII names, CRC of nothing is 0', async () => {
  const cases = [
    // name, text, name bytes, data bytes, CRC, flag
    ['empty.txt', '', 9, 0, 0, 0],
    ['راهنما.txt', 'x', 16, 1, 0x8CDC1683, 0x0800],
    ['astral.txt', '😀𝄞', 10, 8, null, 0],
    ['fa.txt', 'سلام', 6, 8, null, 0],
  ];
  for (const [name, text, nameLen, dataLen, crc, flag] of cases) {
    const { buf } = await zipInPage([[name, text]]);
    const central = 30 + nameLen + dataLen;
    assert.equal(buf.length, central + 46 + nameLen + 22, name);
    assert.equal(buf.readUInt16LE(6), flag, `${name}: local flag`);
    assert.equal(buf.readUInt16LE(central + 8), flag, `${name}: central flag`);
    assert.equal(buf.readUInt32LE(18), dataLen, `${name}: compressed size`);
    assert.equal(buf.readUInt32LE(22), dataLen, `${name}: uncompressed size`);
    assert.equal(buf.readUInt32LE(central + 20), dataLen, `${name}: central size`);
    assert.equal(buf.readUInt16LE(26), nameLen, `${name}: name length`);
    assert.equal(buf.subarray(30 + nameLen, 30 + nameLen + dataLen).toString('utf8'), text);
    if (crc !== null) assert.equal(buf.readUInt32LE(14), crc, `${name}: CRC`);
    assert.equal(buf.readUInt32LE(central + 16), buf.readUInt32LE(14), `${name}: CRC in both headers`);
  }
});

test('crc32, u16, u32 and concat', async () => {
  const r = (() => {
    const enc = new TextEncoder();
    return {
      check: crc32(enc.encode('123456789')),
      empty: crc32(new Uint8Array(0)),
      abc: crc32(enc.encode('abc')),
      u16: Array.from(u16(0x12345)),
      u32: Array.from(u32(0x1ABCDEF01)),
      u32max: Array.from(u32(0xFFFFFFFF)),
      joined: Array.from(concat([new Uint8Array([1, 2]), new Uint8Array(0), new Uint8Array([3])])),
    };
  })();
  assert.deepEqual(r, {
    check: 0xCBF43926,
    empty: 0,
    abc: 0x352441C2,
    u16: [0x45, 0x23],
    u32: [0x01, 0xEF, 0xCD, 0xAB],
    u32max: [0xFF, 0xFF, 0xFF, 0xFF],
    joined: [1, 2, 3],
  });
});

// The CRC by its definition, bit by bit, lowest bit first: the reference
// the writer's table must agree with.
function crc32BitByBit(bytes) {
  let crc = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) {
    crc ^= bytes[i];
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

test('the CRC by table equals the CRC bit by bit on random data of many lengths', () => {
  let x = 2463534242;
  const random = (n) => Uint8Array.from({ length: n }, () => {
    x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
    return x & 0xFF;
  });
  for (const n of [1, 2, 3, 7, 8, 9, 15, 16, 17, 255, 256, 257, 4096, 100003]) {
    const bytes = random(n);
    assert.equal(crc32(bytes), crc32BitByBit(bytes), `${n} bytes`);
  }
  // As the writer passes it: a view starting at an odd place of a larger buffer.
  const inside = random(1031).subarray(3, 1028);
  assert.equal(crc32(inside), crc32BitByBit(inside), 'a view at an odd offset');
  const all = Uint8Array.from({ length: 256 * 4 }, (_, i) => i & 0xFF);
  assert.equal(crc32(all), crc32BitByBit(all), 'every byte value');
  const ones = new Uint8Array(1000).fill(0xFF);
  assert.equal(crc32(ones), crc32BitByBit(ones), 'all bits set');
});

test('an entry given in pieces is the archive of the pieces joined', async () => {
  // Pieces of every width of UTF-8, an empty one among them, and a text before
  // and after the pieced entry, so each offset and the CRC across pieces count.
  const pieces = ['<row>', 'سلام ', '', '😀𝄞 &amp;', 'x'.repeat(70000), 'آخر'];
  const joined = await zipInPage([['a', 'before'], ['sheet.xml', pieces.join('')], ['b', 'پس']]);
  const pieced = await zipInPage([['a', 'before'], ['sheet.xml', pieces], ['b', 'پس']]);
  assert.equal(pieced.buf.toString('hex'), joined.buf.toString('hex'));
  const single = await zipInPage([['one', ['only']]]);
  assert.equal(single.buf.toString('hex'), (await zipInPage([['one', 'only']])).buf.toString('hex'));
});

test('an entry given as bytes is stored as they are, beside text entries', async () => {
  // Bytes that are not UTF-8 (a PNG's signature and high bytes): any encoding
  // of them as text would change them.
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0xff, 0x00, 0xc3, 0x28, ...new Array(70000).fill(0xfe)]);
  const { buf } = await zipInPage([['a.txt', 'سلام'], ['1.png', png], ['2.png', new Uint8Array(0)]]);
  const zip = await JSZip.loadAsync(buf, { checkCRC32: true });
  assert.deepEqual(Object.keys(zip.files), ['a.txt', '1.png', '2.png']);
  assert.deepEqual(await zip.file('1.png').async('uint8array'), png);
  assert.equal((await zip.file('2.png').async('uint8array')).length, 0);
  assert.equal(await zip.file('a.txt').async('string'), 'سلام');
});

test('independent readers accept the archive; two archives of the same entries are equal', async () => {
  const entries = [
    ['index.html', '<!doctype html>\n<p>سلام</p>'],
    ['راهنما.txt', 'Tovrelin\n\nخط دوم'],
    ['xl/worksheets/sheet1.xml', '<x a="&amp;"/>'],
    ['empty', ''],
  ];
  const first = await zipInPage(entries);
  const second = await zipInPage(entries);
  assert.ok(first.buf.equals(second.buf), 'nothing depends on the time of writing');

  const zip = await JSZip.loadAsync(first.buf);
  assert.deepEqual(Object.keys(zip.files), entries.map(([n]) => n));
  for (const [name, text] of entries) assert.equal(await zip.file(name).async('string'), text);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zip-test-'));
  try {
    const file = path.join(dir, 'a.zip');
    fs.writeFileSync(file, first.buf);
    const unzipOut = execFileSync('unzip', ['-t', file], { encoding: 'utf8' });
    assert.match(unzipOut, /No errors detected/);
    const py = execFileSync('python3', ['-c', `
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    print(i.filename, i.compress_type, i.date_time, i.flag_bits, z.read(i).decode('utf-8') == '' )
`, file], { encoding: 'utf8' });
    assert.deepEqual(py.trim().split('\n'), [
      'index.html 0 (1980, 0, 0, 0, 0, 0) 0 False',
      'راهنما.txt 0 (1980, 0, 0, 0, 0, 0) 2048 False',
      'xl/worksheets/sheet1.xml 0 (1980, 0, 0, 0, 0, 0) 0 False',
      'empty 0 (1980, 0, 0, 0, 0, 0) 0 True',
    ]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('input beyond the format limits is refused with an error, input at the limits is written', async () => {
  const r = (() => {
    const attempt = (files) => {
      try {
        return makeZip(files).size;
      } catch (e) {
        return e.message;
      }
    };
    const manyEntries = (n) => new Map(Array.from({ length: n }, (_, i) => ['f' + i, '']));
    const longName = (bytes) => ({ ['n'.repeat(bytes)]: 'x' });
    return {
      entriesAtLimit: attempt(manyEntries(65535)),
      entriesOver: attempt(manyEntries(65536)),
      nameAtLimit: attempt(longName(65535)),
      nameOver: attempt(longName(65536)),
      // 32768 two-byte letters are 65536 bytes though only 32768 characters
      persianNameOver: attempt({ ['ب'.repeat(32768)]: '' }),
    };
  })();
  assert.equal(typeof r.entriesAtLimit, 'number');
  assert.match(r.entriesOver, /too many entries \(65536; at most 65535\)/);
  assert.equal(r.nameAtLimit, 30 + 65535 + 1 + 46 + 65535 + 22);
  assert.match(r.nameOver, /entry name longer than 65535 bytes/);
  assert.match(r.persianNameOver, /entry name longer than 65535 bytes/);
});

test('an archive of entries given as Blob parts with their CRC is the very archive makeZip writes', async () => {
  const { makeZipOfParts } = await import('../../host/web/scripts/core/outputs/zip.js');
  const { crcOfPieces, crcValue } = await import('../../host/web/scripts/core/outputs/package-zip.js');
  const cases = [
    [],
    [['a.txt', 'abc']],
    [['index.html', '<!doctype html>\n<p>سلام</p>'], ['راهنما.txt', 'خط یک\nخط دو'], ['Tovrelin-Backup-2026-01-02.json', '{\n  "a": "\u200c😀"\n}']],
    [['empty.txt', '']],
  ];
  for (const entries of cases) {
    const expected = Buffer.from(await makeZip(new Map(entries)).arrayBuffer());
    const parts = entries.map(([name, text]) => {
      // In several pieces, as a backup's text comes.
      const pieces = [text.slice(0, 3), text.slice(3)];
      const { parts: data, crc, size } = crcOfPieces(pieces);
      return { name, data: new Blob(data), crc: crcValue(crc), size };
    });
    const blob = makeZipOfParts(parts);
    assert.deepEqual(Buffer.from(await blob.arrayBuffer()), expected, JSON.stringify(entries.map(([n]) => n)));
    assert.equal(blob.type, makeZip(new Map(entries)).type);
  }
});
