import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { readSpreadsheet } from '../../host/web/scripts/core/sheets/sheet-file.js';
import { chooseLayout } from '../../host/web/scripts/core/import/import-columns.js';
import { planImport } from '../../host/web/scripts/core/import/import-plan.js';
import { createRequire } from 'node:module';
import { worksheet, rowXml, xlsxPackage, odsPackage, odsContent, withoutPlatformInflater } from './sheet-helpers.js';

const { zipBomb } = createRequire(import.meta.url)('../web/hostile-files.js');

const encode = (text) => new TextEncoder().encode(text);

// A refusal: the code, and a message that is a Persian sentence.
async function refused(promise, code, what) {
  await assert.rejects(promise, (e) => {
    assert.equal(e.code, code, what);
    assert.match(e.message, /^[\u0600-\u06FF]/, what);
    return true;
  }, what);
}

test('a cell past Excel\'s last column refuses the file', async () => {
  const tiny = await xlsxPackage({ 'xl/worksheets/sheet1.xml': worksheet('<row r="1"><c r="ZZZZZZ1"><v>1</v></c></row>') });
  await refused(readSpreadsheet(tiny), 'farColumn', 'xlsx at ZZZZZZ');
  await refused(readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': worksheet('<row r="1"><c r="XFE1"><v>1</v></c></row>') })),
    'farColumn', 'xlsx one past XFD');
  const last = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': worksheet('<row r="1"><c r="XFD1"><v>1</v></c></row>') }));
  assert.equal(last.sheets[0].rows[0][16383], 1, 'XFD itself is read');
  const ods = odsContent('<table:table table:name="a"><table:table-row>'
    + '<table:table-cell table:number-columns-repeated="16384"/><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell>'
    + '</table:table-row></table:table>');
  await refused(readSpreadsheet(await odsPackage(ods)), 'farColumn', 'ods past the last column');
  await refused(readSpreadsheet(encode('a' + ','.repeat(16384) + 'b\n')), 'farColumn', 'csv with 16385 fields');
});

test('unclosed tags, quotes and comments are read as far as they go', async () => {
  const rows = Array.from({ length: 20000 }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}" t="inlineStr"><is><t>x${i}`).join('');
  const unclosed = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': `<worksheet><sheetData>${rows}` }));
  assert.equal(unclosed.sheets[0].rows.length, 20000);
  assert.deepEqual(unclosed.sheets[0].rows[19999], ['x19999']);
  const cells = '<c r="A1">'.repeat(20000);
  const onlyCells = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': `<worksheet><sheetData><row r="1">${cells}` }));
  assert.deepEqual(onlyCells.sheets[0].rows, []);
  // A quote that never closes, and a comment that never closes: what came before stays.
  for (const tail of ['<c r="B1" t="inlineStr><is><t>lost</t></is></c>', '<!-- <c r="B1"><v>2</v></c>']) {
    const sheet = `<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c>${tail}${'<row>'.repeat(20000)}`;
    const wb = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': sheet }));
    assert.deepEqual(wb.sheets[0].rows, [[1]], tail);
  }
});

test('a cell longer than 32,767 characters is cut there, and the import says so', async () => {
  const long = 'ب'.repeat(40000);
  const sheet = worksheet(rowXml(1, [['A1', 'نام کالا'], ['B1', 'توضیحات'], ['C1', 'یادداشت']])
    + rowXml(2, [['A2', 'کالا'], ['B2', long], ['C2', long]]));
  const wb = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': sheet }));
  const [s] = wb.sheets;
  assert.equal(s.rows[1][1].length, 32767);
  assert.deepEqual(s.cuts.map(({ row, col, length }) => [row, col, length]), [[1, 1, 40000], [1, 2, 40000]]);
  const mapping = chooseLayout(wb);
  const plan = planImport({ sheet: s, mapping, products: [] });
  assert.equal(plan.additions[0].description.length, 32767);
  // The notes column feeds nothing, so only the description is reported.
  assert.deepEqual(plan.problems.map((p) => p.text), ['ردیف ۲: متن ستون «توضیحات» بلندتر از ۳۲٬۷۶۷ نویسه بود و کوتاه شد']);

  // In ods a cell can repeat its spaces a billion times: it still grows no further.
  const ods = odsContent('<table:table table:name="a"><table:table-row><table:table-cell office:value-type="string">'
    + '<text:p>a<text:s text:c="1000000000"/>b</text:p>' + '<text:p><text:s text:c="1000000000"/></text:p>'.repeat(1000)
    + '</table:table-cell></table:table-row></table:table>');
  const odsSheet = (await readSpreadsheet(await odsPackage(ods))).sheets[0];
  assert.equal(odsSheet.rows[0][0].length, 32767);
  assert.equal(odsSheet.cuts.length, 1);
  const csv = (await readSpreadsheet(encode('a,' + long + '\n'))).sheets[0];
  assert.deepEqual([csv.rows[0][1].length, csv.cuts.length], [32767, 1]);
});

// Sets the uncompressed size a zip declares for one entry, in its local
// and central headers.
function declareSize(bytes, entryName, size) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const nameAt = (at, length) => new TextDecoder().decode(bytes.subarray(at, at + length));
  for (let i = 0; i + 46 <= bytes.length; i++) {
    const signature = view.getUint32(i, true);
    if (signature === 0x04034B50 && nameAt(i + 30, view.getUint16(i + 26, true)) === entryName) view.setUint32(i + 22, size, true);
    if (signature === 0x02014B50 && nameAt(i + 46, view.getUint16(i + 28, true)) === entryName) view.setUint32(i + 24, size, true);
  }
  return bytes;
}

// 16 bytes in the middle of a part's data overwritten.
function garblePart(bytes, entryName) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let i = 0; i + 30 <= bytes.length; i++) {
    if (view.getUint32(i, true) !== 0x04034B50) continue;
    const nameLength = view.getUint16(i + 26, true);
    if (new TextDecoder().decode(bytes.subarray(i + 30, i + 30 + nameLength)) !== entryName) continue;
    const start = i + 30 + nameLength + view.getUint16(i + 28, true);
    const middle = start + (view.getUint32(i + 18, true) >> 1);
    bytes.fill(0xFF, middle, middle + 16);
  }
  return bytes;
}

for (const [inflater, run] of [['the platform', (fn) => fn()], ['JSZip', withoutPlatformInflater]]) {
  test(`parts that inflate past the bound are refused, whatever size they declare (inflated by ${inflater})`, () => run(async () => {
    const limits = { maxInflatedBytes: 1024 * 1024 };
    const big = worksheet('<row r="1"><c r="A1"><v>1</v></c></row>' + '<!-- padding -->'.repeat(200000));
    await refused(readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': big }), limits), 'tooBig', 'declared size past the bound');
    const lying = declareSize(await xlsxPackage({ 'xl/worksheets/sheet1.xml': big }), 'xl/worksheets/sheet1.xml', 100);
    // A part inflating past the size it declares is broken, and refused as
    // soon as it does: long before the bound.
    await refused(readSpreadsheet(lying, limits), 'broken', 'a small declared size, inflating past it and the bound');
    await refused(readSpreadsheet(lying), 'broken', 'a small declared size, inflating past it, under the bound');
    // A stored part longer than it declares, likewise.
    const stored = declareSize(await xlsxPackage({ 'xl/worksheets/sheet1.xml': big }, { compression: 'STORE' }), 'xl/worksheets/sheet1.xml', 100);
    await refused(readSpreadsheet(stored), 'broken', 'a stored part longer than it declares');
    const short = declareSize(await xlsxPackage({ 'xl/worksheets/sheet1.xml': big }, { compression: 'STORE' }), 'xl/worksheets/sheet1.xml',
      big.length + 10);
    await refused(readSpreadsheet(short), 'broken', 'a stored part shorter than it declares');
    // Deflated data garbled is broken.
    const garbled = garblePart(await xlsxPackage({ 'xl/worksheets/sheet1.xml': big }), 'xl/worksheets/sheet1.xml');
    await refused(readSpreadsheet(garbled), 'broken', 'a part garbled');
    // The bound holds for the file's parts together.
    const half = '<!-- padding -->'.repeat(40000);
    await refused(readSpreadsheet(await xlsxPackage({
      'xl/worksheets/sheet1.xml': worksheet('', half), 'xl/sharedStrings.xml': '<sst>' + half + '</sst>',
    }), limits), 'tooBig', 'two parts, each under the bound');
    const ods = await odsPackage(odsContent('<table:table table:name="a"/>' + '<!-- padding -->'.repeat(200000)));
    await refused(readSpreadsheet(ods, limits), 'tooBig', 'an ods content part');
    // Under the bound the same file reads, stored or deflated.
    for (const compression of ['DEFLATE', 'STORE']) {
      const read = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': big }, { compression }));
      assert.deepEqual(read.sheets[0].rows, [[1]], compression);
    }
  }));
}

test('the platform inflates a part only as far as it is read: a zip bomb is refused after a few of its bytes', async () => {
  const bomb = await zipBomb(256 * 1024 * 1024);
  const Platform = globalThis.DecompressionStream;
  let given = 0;
  // The platform's inflater, counting the bytes it is given.
  globalThis.DecompressionStream = class {
    constructor(format) {
      const inner = new Platform(format);
      const writer = inner.writable.getWriter();
      this.readable = inner.readable;
      this.writable = new WritableStream({
        write(chunk) {
          given += chunk.length;
          return writer.write(chunk);
        },
        close: () => writer.close(),
        abort: (reason) => writer.abort(reason),
      });
    }
  };
  try {
    await refused(readSpreadsheet(bomb), 'broken', 'a part declaring 1 KB and inflating to 256 MB');
  } finally {
    globalThis.DecompressionStream = Platform;
  }
  assert.ok(given > 0 && given < bomb.length / 4, `${given} of the bomb's ${bomb.length} bytes given to the inflater`);
});

test('more rows than the bound refuse the file; as many as the bound read', async () => {
  const limits = { maxRows: 100 };
  const sheetOf = (n) => worksheet(Array.from({ length: n }, (_, i) => rowXml(i + 1, [['A' + (i + 1), i]])).join(''));
  await refused(readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': sheetOf(101) }), limits), 'tooManyRows', 'xlsx');
  assert.equal((await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': sheetOf(100) }), limits)).sheets[0].rows.length, 100);
  await refused(readSpreadsheet(encode('x\n'.repeat(101)), limits), 'tooManyRows', 'csv');
  // One row of ods repeated a million times, at the real bound.
  const ods = odsContent('<table:table table:name="a"><table:table-row table:number-rows-repeated="1000000">'
    + '<table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row></table:table>');
  await refused(readSpreadsheet(await odsPackage(ods)), 'tooManyRows', 'ods repeated rows');
});

test('a sheet whose cells or text together pass the bounds is refused before anything is kept', async () => {
  // One shared 32,767-character description under 20,000 rows: a small
  // file, 655 million characters once read.
  const long = 'ت'.repeat(32767);
  const rows = Array.from({ length: 20000 }, (_, i) => `<row r="${i + 2}"><c r="A${i + 2}" t="inlineStr"><is><t>کالا ${i}</t></is></c>`
    + `<c r="B${i + 2}" t="s"><v>0</v></c></row>`).join('');
  const shared = await xlsxPackage({
    'xl/worksheets/sheet1.xml': worksheet(rowXml(1, [['A1', 'نام کالا'], ['B1', 'توضیحات']]) + rows),
    'xl/sharedStrings.xml': `<sst><si><t>${long}</t></si></sst>`,
    'xl/_rels/workbook.xml.rels': '<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>'
      + '<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
  });
  assert.ok(shared.length < 400 * 1024, 'the file itself is small');
  await refused(readSpreadsheet(shared), 'tooMuchText', 'one shared long text under every row');
  // A few long descriptions are still read.
  const few = await xlsxPackage({
    'xl/worksheets/sheet1.xml': worksheet(rowXml(1, [['A1', 'نام کالا'], ['B1', 'توضیحات']]) + rows.slice(0, rows.indexOf('<row r="12"'))),
    'xl/sharedStrings.xml': `<sst><si><t>${long}</t></si></sst>`,
    'xl/_rels/workbook.xml.rels': '<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>'
      + '<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
  });
  const read = (await readSpreadsheet(few)).sheets[0];
  assert.deepEqual([read.rows.length, read.rows[10][1].length], [11, 32767]);

  // One row of 16,384 cells repeated 199,990 times: under the row bound,
  // 3.3 billion cells once repeated.
  const ods = odsContent('<table:table table:name="a"><table:table-row table:number-rows-repeated="199990">'
    + '<table:table-cell table:number-columns-repeated="16384" office:value-type="string"><text:p>x</text:p></table:table-cell>'
    + '</table:table-row></table:table>');
  const odsBytes = await odsPackage(ods);
  assert.ok(odsBytes.length < 1024);
  await refused(readSpreadsheet(odsBytes), 'tooManyCells', 'ods repeats');
  // The same budget in xlsx, through a smaller bound.
  const wide = worksheet(Array.from({ length: 30 }, (_, i) => rowXml(i + 1, [['A' + (i + 1), 1], ['B' + (i + 1), 2]])).join(''));
  await refused(readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': wide }), { maxCells: 59 }), 'tooManyCells', 'xlsx');
  assert.equal((await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': wide }), { maxCells: 60 })).sheets[0].rows.length, 30);
});
