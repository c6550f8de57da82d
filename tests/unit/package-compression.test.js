import test from 'node:test';
import assert from 'node:assert/strict';
import { packageEntryCompression } from '../../host/web/scripts/package-compression.js';

test('package entries made mostly of embedded pictures are stored; other text is compressed', () => {
  const picture = (n) => `data:image/jpeg;base64,${'A/9+'.repeat(n)}==`;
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
  for (const [text, method] of cases) assert.equal(packageEntryCompression(text), method, text.slice(0, 40));
});
