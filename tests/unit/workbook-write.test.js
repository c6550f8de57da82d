import test from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { xlsxParts, makeWorkbook } from '../../host/web/scripts/core/outputs/workbook-write.js';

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
  assert.match(parts.get('xl/worksheets/_rels/sheet1.xml.rels'), /Target="https:\/\/x.example\/\?a=1&amp;b=2"/);

  const zip = await JSZip.loadAsync(await (await makeWorkbook([{ id: 1, name: 'a' }])).arrayBuffer());
  assert.ok(zip.file('xl/workbook.xml') && !zip.file('xl/worksheets/_rels/sheet1.xml.rels'), 'no relationships part without links');
});

test('a cell longer than Excel\'s 32,767 characters is cut there and counted; one at the limit is kept whole', async () => {
  const limit = 32767;
  const atLimit = 'ا'.repeat(limit);
  const emoji = '😀';
  const stats = { cut: 0 };
  const parts = xlsxParts([
    { id: 1, name: 'a', description: atLimit, category: 'c'.repeat(limit + 1) },
    // Characters XML does not allow go first: this one then fits.
    { id: 2, name: 'b', description: '\u0001' + 'ب'.repeat(limit) },
    // The cut never splits a surrogate pair.
    { id: 3, name: 'c', sku: 'x'.repeat(limit - 1) + emoji, description: 'پ'.repeat(40000) },
  ], stats);
  const texts = [...parts.get('xl/worksheets/sheet1.xml').matchAll(/<t>([^<]*)<\/t>/g)].map((m) => m[1]);
  // The category is cut in its heading row and in its product's cell F.
  assert.equal(stats.cut, 4);
  assert.ok(texts.includes(atLimit));
  assert.ok(texts.includes('ب'.repeat(limit)));
  assert.ok(texts.includes('c'.repeat(limit)));
  assert.ok(texts.includes('x'.repeat(limit - 1)), 'the pair goes whole');
  assert.ok(texts.includes('پ'.repeat(limit)));
  assert.ok(texts.every((t) => t.length <= limit));
  // Without a stats object the workbook is the same.
  assert.equal(xlsxParts([{ id: 3, name: 'c', description: 'پ'.repeat(40000) }]).get('xl/worksheets/sheet1.xml'),
    xlsxParts([{ id: 3, name: 'c', description: 'پ'.repeat(40000) }], { cut: 0 }).get('xl/worksheets/sheet1.xml'));
});

test('a list long enough to be written in many pieces gives every part whole and every row once, in order', async () => {
  const list = Array.from({ length: 3000 }, (_, i) => ({
    id: i + 1, sku: 'S' + i, name: 'کالا ' + i + (i % 97 ? '' : ' 😀 & <x>'), description: 'توضیح '.repeat(i % 5),
    category: 'دسته ' + (i % 40), price: i * 1000, status: 'موجود', url: i % 3 ? 'https://e.example/' + i + '?a&b' : '',
  }));
  const parts = xlsxParts(list);
  const zip = await JSZip.loadAsync(await (await makeWorkbook(list)).arrayBuffer());
  assert.deepEqual(Object.keys(zip.files), [...parts.keys()]);
  for (const [name, text] of parts) assert.equal(await zip.file(name).async('string'), text, name);

  const sheet = parts.get('xl/worksheets/sheet1.xml');
  const rows = [...sheet.matchAll(/<row r="(\d+)"/g)].map((m) => Number(m[1]));
  assert.deepEqual(rows, Array.from({ length: 1 + 40 + 3000 }, (_, i) => i + 1));
  assert.equal(sheet.match(/<c r="D\d+" s="0" t="inlineStr"><is><t>کالا 0 😀 &amp; &lt;x&gt;<\/t>/g).length, 1);
  const links = [...sheet.matchAll(/<hyperlink ref="B(\d+)" r:id="rId(\d+)"\/>/g)];
  const targets = [...parts.get('xl/worksheets/_rels/sheet1.xml.rels').matchAll(/Id="rId(\d+)"[^>]*Target="([^"]*)"/g)];
  assert.equal(links.length, 2000);
  assert.deepEqual(targets.map((m) => Number(m[1])), links.map((_, i) => i + 1), 'one relationship per link, numbered in order');
  assert.ok(targets.every((m) => /^https:\/\/e\.example\/\d+\?a&amp;b$/.test(m[2])));
});

test('hyperlinks are the catalogue\'s links: http(s) as typed, any other scheme or none made https', () => {
  const cases = [
    ['https://shop.example/a?b=1', 'https://shop.example/a?b=1'],
    ['HTTP://shop.example/', 'HTTP://shop.example/'],
    ['javascript:alert(1)', 'https://javascript:alert(1)'],
    ['data:text/html,<script>alert(1)</script>', 'https://data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;'],
    ['//shop.example/x', 'https://shop.example/x'],
    ['file:///C:/Windows/calc.exe', 'https://file:///C:/Windows/calc.exe'],
  ];
  const parts = xlsxParts(cases.map(([url], i) => ({ id: i + 1, name: 'n' + i, url })));
  const targets = [...parts.get('xl/worksheets/_rels/sheet1.xml.rels').matchAll(/Target="([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(targets, cases.map(([, target]) => target));
});
