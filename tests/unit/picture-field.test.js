import test from 'node:test';
import assert from 'node:assert/strict';
import {
  PICTURE_STORED, carriedPicture, pictureStoredApart, recordWithoutPicture, recordWithPicture, dataUrlBytes,
  bytesDataUrl,
} from '../../host/web/scripts/core/product/picture-field.js';

const JPEG = 'data:image/jpeg;base64,/9j/AA==';

test('a record carries its picture only as non-empty text other than the mark', () => {
  const cases = [
    [JPEG, JPEG, false],
    ['x" onerror="alert(1)', 'x" onerror="alert(1)', false],
    ['', null, false],
    [undefined, null, false],
    [null, null, false],
    [5, null, false],
    [PICTURE_STORED, null, true],
  ];
  for (const [imageData, carried, apart] of cases) {
    const p = { id: 1, imageData };
    assert.equal(carriedPicture(p), carried, String(imageData));
    assert.equal(pictureStoredApart(p), apart, String(imageData));
  }
});

test('the picture leaves and comes back in its field\'s place; other records stay themselves', () => {
  const stored = { name: 'n', imageData: JPEG, id: 4, extra: { a: 1 } };
  const without = recordWithoutPicture(stored);
  assert.deepEqual(Object.keys(without), ['name', 'imageData', 'id', 'extra']);
  assert.equal(without.imageData, PICTURE_STORED);
  assert.equal(stored.imageData, JPEG, 'the record itself is not changed');
  assert.equal(JSON.stringify(recordWithPicture(without, JPEG)), JSON.stringify(stored));
  for (const p of [{ id: 1, imageData: '' }, { id: 2 }, { id: 3, imageData: PICTURE_STORED }]) {
    assert.equal(recordWithoutPicture(p), p);
  }
});

test('data URL bytes: base64 only, type kept, anything else is null', () => {
  const png = dataUrlBytes('data:image/png;base64,iVBORw0KGgo=');
  assert.equal(png.type, 'image/png');
  assert.deepEqual([...png.bytes], [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
  assert.equal(dataUrlBytes('data:;BASE64,AAE=').type, '');
  for (const other of ['data:text/plain,abc', 'https://x.example/a.jpg', 'x" onerror="y', 'data:image/png;base64']) {
    assert.equal(dataUrlBytes(other), null, other);
  }
});

test('bytes become a data URL that reads back as the same bytes, across the encoder\'s 32 KB pieces', () => {
  assert.equal(bytesDataUrl('image/png', new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A])), 'data:image/png;base64,iVBORw0KGgo=');
  let x = 7;
  for (const size of [0, 1, 2, 3, 0x8000, 0x8000 + 1, 3 * 0x8000 + 2]) {
    const bytes = new Uint8Array(size).map(() => (x = (x * 1103515245 + 12345) & 0x7fffffff) & 255);
    // Both as a typed array and as the ArrayBuffer a stored thumbnail holds.
    for (const given of [bytes, bytes.buffer]) {
      const back = dataUrlBytes(bytesDataUrl('image/jpeg', given));
      assert.equal(back.type, 'image/jpeg');
      assert.deepEqual(Buffer.from(back.bytes), Buffer.from(bytes), `size ${size}`);
    }
  }
});
