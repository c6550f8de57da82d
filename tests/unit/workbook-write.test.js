import test from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { xlsxParts, makeWorkbook } from '../../host/web/scripts/workbook-write.js';

test('the sheet: a heading row per category, a link relationship per product with a link, XML-safe text', async () => {
  const parts = xlsxParts([
    { id: 1, name: 'b\u0001 & <c>', category: 'نور', price: 1e21, url: 'x.example/?a=1&b=2', status: 'موجود' },
    { id: 2, name: 'a', price: 5 },
  ]);
  const sheet = parts.get('xl/worksheets/sheet1.xml');
  const rows = [...sheet.matchAll(/<row r="(\d+)"[^>]*>(.*?)<\/row>/g)].map((m) => m[1]);
  assert.deepEqual(rows, ['1', '2', '3', '4', '5'], 'titles, heading, product, heading, product');
  assert.match(sheet, /<t>بدون دسته‌بندی<\/t>/);
  assert.match(sheet, /<t>b &amp; &lt;c&gt;<\/t>/, 'control characters dropped, markup escaped');
  assert.match(sheet, /<v>1000000000000000000000<\/v>/, 'no exponent in numbers');
  assert.match(parts.get('xl/worksheets/_rels/sheet1.xml.rels'), /Target="x.example\/\?a=1&amp;b=2"/);

  const zip = await JSZip.loadAsync(await makeWorkbook([{ id: 1, name: 'a' }]).arrayBuffer());
  assert.ok(zip.file('xl/workbook.xml') && !zip.file('xl/worksheets/_rels/sheet1.xml.rels'), 'no relationships part without links');
});
