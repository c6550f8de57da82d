import test from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { zipStreamWriter, storedZipSize } from '../../host/web/scripts/core/outputs/zip-stream.js';
import { makeZip } from '../../host/web/scripts/core/outputs/zip.js';

const entries = [
  ['لیست-قیمت-۱.png', new Uint8Array([137, 80, 78, 71, 1, 2, 3])],
  ['b.png', new Uint8Array(0)],
  ['لیست-قیمت-۳.png', new Uint8Array(70000).map((_, i) => i * 7)],
];

function streamed(list) {
  const writer = zipStreamWriter();
  const parts = [];
  for (const [name, bytes] of list) parts.push(writer.entryHeader(name, bytes), bytes);
  parts.push(writer.end());
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

test('a zip written an entry at a time is the one makeZip writes, byte for byte, and reads back', async () => {
  for (const list of [entries, entries.slice(0, 1), []]) {
    const bytes = streamed(list);
    const whole = new Uint8Array(await makeZip(new Map(list)).arrayBuffer());
    assert.deepEqual(bytes, whole, `${list.length} entries`);
    const zip = await JSZip.loadAsync(bytes);
    assert.deepEqual(Object.keys(zip.files), list.map(([n]) => n));
    for (const [name, content] of list) assert.deepEqual(await zip.file(name).async('uint8array'), content, name);
    const enc = new TextEncoder();
    assert.equal(storedZipSize(list.map(([n, b]) => ({ nameBytes: enc.encode(n).length, size: b.length }))), bytes.length);
  }
});
