import test from 'node:test';
import assert from 'node:assert/strict';
import { pictureCharacters, packageEntryCompression } from '../../host/web/scripts/core/outputs/package-compression.js';
import { packageBackupPieces } from '../../host/web/scripts/core/outputs/package-backup-pieces.js';
import { packageBackupText } from '../../host/web/scripts/core/safety/backup-file.js';

test('package entries made mostly of embedded pictures are stored; other text is compressed', () => {
  const picture = (n) => `data:image/jpeg;base64,${'A/9+'.repeat(n)}==`;
  const method = (text) => packageEntryCompression(pictureCharacters(text), text.length);
  const cases = [
    ['', 'DEFLATE'],
    ['{"products":[]}', 'DEFLATE'],
    [`{"imageData":"${picture(100)}"}`, 'STORE'],
    // Pictures under half the text: the rest is worth compressing.
    [`<img src="${picture(10)}">${'<tr><td>کالا</td></tr>'.repeat(40)}`, 'DEFLATE'],
    [`<img src="${picture(400)}">${'<tr><td>کالا</td></tr>'.repeat(40)}`, 'STORE'],
    // A data URL that is not a picture counts as text.
    [`"data:text/plain;base64,${'QUJD'.repeat(100)}"`, 'DEFLATE'],
  ];
  for (const [text, expected] of cases) assert.equal(method(text), expected, text.slice(0, 40));
  assert.equal(pictureCharacters(`a ${picture(1)} b ${picture(2)}`), picture(1).length + picture(2).length);
});

test("the package's backup made piece by piece is the very text of the whole", () => {
  const settings = { storeName: 'فروشگاه "نور"', listNumber: 7, logoData: 'data:image/jpeg;base64,AAAA', nested: { a: [], b: {} } };
  const product = (id) => ({
    id, name: `کالا\n${id}`, description: 'سطر یک\r\nسطر دو\t\u200c', price: 1200000, tags: [], extra: { deep: [1, { x: null }] },
    imageData: 'data:image/jpeg;base64,/9j/4AAQ', updatedAt: undefined, fn: undefined,
  });
  // Long pictures come as pieces of their own; the text stays the same
  // whatever the picture or the other fields hold.
  const long = 'data:image/jpeg;base64,' + '/9j+'.repeat(400);
  const pictured = [
    { ...product(4), imageData: long },
    { ...product(5), imageData: long + '"\\' },
    { ...product(6), imageData: long + 'ک' },
    { ...product(7), name: '\u0001picture\u0001', extra: { imageData: '\u0001picture\u0001' }, imageData: long },
    { ...product(8), imageData: 12 },
  ];
  const cases = [
    { settings, categories: ['برق', 'نور'], products: [product(1), product(2), product(3)], adText: '  پیام \n' },
    { settings, categories: [], products: pictured, adText: 'x' },
    { settings, categories: [], products: [], adText: '' },
    { settings: {}, categories: ['x'], products: [product(9)], adText: undefined },
  ];
  for (const record of cases) {
    const pieces = [...packageBackupPieces(record)];
    assert.equal(pieces.join(''), packageBackupText(record));
    assert.ok(pieces.length >= record.products.length, 'a piece per product at least');
  }
  const pieces = [...packageBackupPieces({ settings, categories: [], products: pictured })];
  assert.equal(pieces.filter((piece) => piece === long).length, 2, 'the plain long pictures stand alone');
});
