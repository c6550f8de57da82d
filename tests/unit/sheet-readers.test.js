import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import JSZip from 'jszip';
import { readSpreadsheet } from '../../host/web/scripts/core/sheets/sheet-file.js';
import { decodeText } from '../../host/web/scripts/core/sheets/sheet-csv.js';
import {
  worksheet, workbookXml, relsXml, rowXml, xlsxPackage, odsPackage, odsContent, linksOf, withoutPlatformInflater,
} from './sheet-helpers.js';

const FIXTURES = new URL('../fixtures/import/', import.meta.url);
const fixture = (name) => fs.readFileSync(new URL(name, FIXTURES));
const encode = (text) => new TextEncoder().encode(text);

test('xlsx: cells of every kind', async () => {
  const strings = '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + '<si><t>مشترک</t></si><si><r><t>Ri</t></r><r><rPr><b/></rPr><t>ch</t></r></si></sst>';
  const styles = '<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy/mm/dd"/>'
    + '<numFmt numFmtId="165" formatCode="[$-fa-IR,16]yyyy/mm/dd;@"/><numFmt numFmtId="166" formatCode="#,##0 &quot;ریال&quot;"/></numFmts>'
    + '<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>'
    + '<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="3"/></cellXfs></styleSheet>';
  const sheet = worksheet(
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>9</v></c>'
    + '<c r="D1" t="inlineStr"><is><r><t>a</t></r><r><t xml:space="preserve"> b</t></r></is></c><c r="E1"><v>12.5</v></c>'
    + '<c r="F1" t="b"><v>1</v></c><c r="G1" t="e"><v>#N/A</v></c><c r="H1" t="str"><f>A1&amp;"x"</f><v>مشترکx</v></c></row>'
    + '<row r="2"><c r="A2"><f>B2*2</f></c><c r="B2"><f t="shared" si="0" ref="B2:B3"/><v></v></c>'
    + '<c r="C2" s="1"><v>45371</v></c><c r="D2" s="2"><v>45371.5</v></c><c r="E2" s="3"><v>45371</v></c>'
    + '<c r="F2" s="4"><v>1250000</v></c><c r="G2" s="5"><v>7</v></c><c r="H2" t="d"><v>2024-03-20T00:00:00</v></c></row>'
    // Cells without a reference follow the one before; blank cells are not kept.
    + '<row r="4"><c r="B4" t="inlineStr"><is><t>b</t></is></c><c t="inlineStr"><is><t>c</t></is></c><c><v>4</v></c>'
    + '<c r="F4" t="inlineStr"><is><t>  </t></is></c><c r="G4"/></row>'
    // A row with nothing in it takes no place, and no number.
    + '<row r="5"><c r="A5" s="1"/></row><row r="6" spans="1:2"/>'
    + '<row><c r="A7"><v>7</v></c></row>');
  const wb = await readSpreadsheet(await xlsxPackage({
    'xl/worksheets/sheet1.xml': sheet, 'xl/sharedStrings.xml': strings, 'xl/styles.xml': styles,
  }));
  assert.equal(wb.kind, 'xlsx');
  const [s] = wb.sheets;
  assert.deepEqual(s.rows, [
    ['مشترک', 'Rich', , 'a b', 12.5, 'TRUE', '#N/A', 'مشترکx'],
    [{ formula: 'B2*2' }, { formula: '' }, { date: '2024-03-20' }, { date: '2024-03-20 12:00' }, { date: '2024-03-20' },
      1250000, 7, { date: '2024-03-20' }],
    [, 'b', 'c', 4],
    [7],
  ]);
  assert.deepEqual(s.rowNumbers, [1, 2, 4, 7]);
});

test('xlsx: every sheet in workbook order, found through the relationships', async () => {
  const wb = await readSpreadsheet(await xlsxPackage({
    'xl/workbook.xml': workbookXml([
      { name: 'جلد', id: 'rId7' }, { name: 'کالا', id: 'rId1' }, { name: 'پنهان', id: 'rId3', state: 'hidden' },
      { name: 'گمشده', id: 'rId4' },
    ], '<workbookPr date1904="1"/>'),
    'xl/_rels/workbook.xml.rels': relsXml([
      { id: 'rId1', type: 'worksheet', target: 'worksheets/sheet1.xml' },
      { id: 'rId7', type: 'worksheet', target: '/xl/worksheets/cover.xml' },
      { id: 'rId3', type: 'worksheet', target: '../xl/sheets/other.xml' },
      { id: 'rId4', type: 'worksheet', target: 'worksheets/none.xml' },
      { id: 'rId5', type: 'sharedStrings', target: 'strings/shared.xml' },
      { id: 'rId6', type: 'styles', target: 'look.xml' },
    ]),
    'xl/worksheets/cover.xml': worksheet(rowXml(1, [['A1', 'فهرست قیمت']])),
    'xl/worksheets/sheet1.xml': worksheet('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>0</v></c></row>'),
    'xl/sheets/other.xml': worksheet(rowXml(3, [['C3', 'x']])),
    'xl/strings/shared.xml': '<sst><si><t>از مسیر روابط</t></si></sst>',
    'xl/look.xml': '<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>',
  }));
  assert.deepEqual(wb.sheets.map((s) => [s.name, s.hidden, s.rows]), [
    ['جلد', false, [['فهرست قیمت']]],
    // Day 0 of a workbook counting from 1904.
    ['کالا', false, [['از مسیر روابط', { date: '1904-01-01' }]]],
    ['پنهان', true, [[, , 'x']]],
    ['گمشده', false, []],
  ]);
});

test('xlsx: a hyperlink on any cell, over ranges, its target rather than its text', async () => {
  const sheet = worksheet(
    rowXml(1, [['A1', 'نام'], ['B1', 'لینک']]) + rowXml(2, [['A2', 'الف'], ['B2', 'مشاهده']])
    + rowXml(3, [['A3', 'ب'], ['C3', 'مشاهده']]) + rowXml(4, [['A4', 'ج'], ['C4', 'x']]) + rowXml(6, [['D6', 'y']]),
    '<hyperlinks><hyperlink ref="B2" r:id="rId1"/><hyperlink ref="C3:D4" r:id="rId2" display="x"/>'
    + '<hyperlink ref="A2" location="Sheet2!A1"/><hyperlink ref="A3" r:id="rId9"/><hyperlink ref="D6" r:id="rId1"/>'
    + '<hyperlink ref="B2" r:id="rId2"/></hyperlinks>');
  const rels = relsXml([
    { id: 'rId1', type: 'hyperlink', target: 'https://shop.example.ir/p?a=1&amp;b=2', external: true },
    { id: 'rId2', type: 'hyperlink', target: '../www.shop.example.ir/p/1', external: true },
  ]);
  const wb = await readSpreadsheet(await xlsxPackage({
    'xl/worksheets/sheet1.xml': sheet, 'xl/worksheets/_rels/sheet1.xml.rels': rels,
  }));
  assert.deepEqual(linksOf(wb.sheets[0]), [
    [1, [[1, 'https://shop.example.ir/p?a=1&b=2']]],
    [2, [[2, '../www.shop.example.ir/p/1']]],
    [3, [[2, '../www.shop.example.ir/p/1']]],
    [4, [[3, 'https://shop.example.ir/p?a=1&b=2']]],
  ]);
});

test('xlsx: other legal XML forms read the same', async () => {
  const main = 'xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
  const text = (ref, t) => `<x:c r="${ref}" t="inlineStr"><x:is><x:t xml:space="preserve">${t}</x:t></x:is></x:c>`;
  const sheet = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<x:worksheet ${main}><x:sheetData>`
    + `<x:row r='1'>${text('A1', 'نام کالا')}<x:c r='B1' t='inlineStr'><x:is><x:t>قیمت</x:t></x:is></x:c>`
    + '<x:c r="C1" t="s"><x:v>0</x:v></x:c></x:row>'
    + `<x:row r="3">${text('A3', 'A &amp; B &#x41;&#66; &lt;tag&gt; &unknown;')}<x:c r="B3"><x:f>1+1</x:f><x:v>2</x:v></x:c>`
    + `${text('C3', '<![CDATA[<cdata> & x]]>')}</x:row>`
    + `<!-- <x:row r="9">${text('A9', 'Commented')}</x:row> -->`
    + `<x:row r="4">${text('A4', 'line1\r\nline2')}<x:c r="B4"/><x:c r="C4" t="s"><x:v>1</x:v></x:c></x:row>`
    + '</x:sheetData></x:worksheet>';
  const strings = `<x:sst ${main}><x:si><x:t>توضیحات</x:t></x:si><x:si><x:t>Y</x:t></x:si></x:sst>`;
  const wb = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': sheet, 'xl/sharedStrings.xml': strings }));
  assert.deepEqual(wb.sheets[0].rows, [
    ['نام کالا', 'قیمت', 'توضیحات'],
    ['A & B AB <tag> &unknown;', 2, '<cdata> & x'],
    ['line1\nline2', , 'Y'],
  ]);
});

test('xlsx: merged ranges are kept for the rows they start on', async () => {
  const sheet = worksheet(rowXml(1, [['A1', 'نام']]) + rowXml(2, [['A2', 'ابزار']]) + rowXml(3, [['A3', 'x'], ['B3', 'y']]),
    '<mergeCells count="3"><mergeCell ref="A2:H2"/><mergeCell ref="B3:B4"/><mergeCell ref="A9:C9"/></mergeCells>');
  const wb = await readSpreadsheet(await xlsxPackage({ 'xl/worksheets/sheet1.xml': sheet }));
  assert.deepEqual(wb.sheets[0].merges, [{ row: 1, from: 0, to: 7 }]);
});

test('packages read the same whether the platform or JSZip inflates their parts, stored or deflated', async () => {
  const outcome = (bytes) => readSpreadsheet(bytes).catch((e) => e.code);
  const files = fs.readdirSync(FIXTURES).filter((name) => /\.(xlsx|ods)$/.test(name)).map((name) => [name, fixture(name)]);
  const sheet = worksheet(rowXml(1, [['A1', 'نام کالا'], ['B1', 'قیمت']]) + rowXml(2, [['A2', 'ب'.repeat(70000)], ['B2', 12]]));
  for (const compression of ['STORE', 'DEFLATE']) files.push([compression, await xlsxPackage({ 'xl/worksheets/sheet1.xml': sheet }, { compression })]);
  const refusals = [];
  for (const [name, bytes] of files) {
    const byPlatform = await outcome(bytes);
    assert.deepEqual(await withoutPlatformInflater(() => outcome(bytes)), byPlatform, name);
    if (typeof byPlatform === 'string') refusals.push([name, byPlatform]);
  }
  assert.deepEqual(refusals, [['lo-locked.ods', 'encrypted'], ['lo-locked.xlsx', 'encrypted']]);
});

test('ods: repeated rows and cells, paragraphs, spaces, links, value types, hidden tables', async () => {
  const cell = (attributes, inner = '') => `<table:table-cell ${attributes}>${inner}</table:table-cell>`;
  const p = (t) => `<text:p>${t}</text:p>`;
  const content = odsContent(
    '<office:automatic-styles><style:style style:name="ta2" style:family="table">'
    + '<style:table-properties table:display="false"/></style:style></office:automatic-styles>'
    + '<table:table table:name="کالا"><table:table-column table:number-columns-repeated="3"/>'
    + '<table:table-header-rows><table:table-row>' + cell('office:value-type="string"', p('نام')) + cell('', p('قیمت'))
    + '</table:table-row></table:table-header-rows>'
    + '<table:table-row>'
    + cell('office:value-type="string"', p('خط اول') + p('دوم<text:s text:c="3"/>با<text:tab/>فاصله<text:line-break/>!'))
    + cell('office:value-type="float" office:value="1250000" table:number-columns-repeated="2"', p('1,250,000'))
    + cell('office:value-type="string"', '<office:annotation><text:p>یادداشت پنهان</text:p></office:annotation>'
      + p('<text:a xlink:href="../www.shop.example.ir/p/1" xlink:type="simple">مشاهده</text:a>'))
    + cell('table:number-columns-repeated="1020"') + '</table:table-row>'
    + '<table:table-row table:number-rows-repeated="2">' + cell('office:value-type="string"', p('تکرار'))
    + '<table:covered-table-cell/>' + cell('office:value-type="percentage" office:value="0.5"', p('50%')) + '</table:table-row>'
    + '<table:table-row table:number-rows-repeated="1048000">' + cell('table:number-columns-repeated="1024"') + '</table:table-row>'
    + '<table:table-row>' + cell('office:value-type="date" office:date-value="2024-03-20"', p('20/03/2024'))
    + cell('office:value-type="boolean" office:boolean-value="false"', p('FALSE'))
    + cell('table:formula="of:=[.A1]*2"') + cell('office:value-type="currency" office:value="12.5"', p('12.5 ریال'))
    + cell('table:number-columns-spanned="3" office:value-type="string"', p('ادغام')) + '</table:table-row>'
    + '</table:table>'
    + '<table:table table:name="پنهان" table:style-name="ta2"><table:table-row>' + cell('', p('x')) + '</table:table-row></table:table>');
  const wb = await readSpreadsheet(await odsPackage(content));
  assert.equal(wb.kind, 'ods');
  const [s, hidden] = wb.sheets;
  assert.deepEqual(s.rows, [
    ['نام', 'قیمت'],
    ['خط اول\nدوم   با\tفاصله\n!', 1250000, 1250000, 'مشاهده'],
    ['تکرار', , 0.5],
    ['تکرار', , 0.5],
    [{ date: '2024-03-20' }, 'FALSE', { formula: 'of:=[.A1]*2' }, 12.5, 'ادغام'],
  ]);
  assert.deepEqual(s.rowNumbers, [1, 2, 3, 4, 1048005]);
  assert.deepEqual(linksOf(s), [[1, [[3, '../www.shop.example.ir/p/1']]]]);
  assert.deepEqual(s.merges, [{ row: 4, from: 4, to: 6 }]);
  assert.deepEqual([s.hidden, hidden.name, hidden.hidden, hidden.rows], [false, 'پنهان', true, [['x']]]);
});

test('csv: encodings, separators, quoted fields', async () => {
  const rows = [['نام کالا', 'قیمت'], ['پیچ; "سر" تخت', '1,250'], ['دو\nخط'], ['آخر', '5']];
  const quoted = (sep) => `نام کالا${sep}قیمت\r\n"پیچ; ""سر"" تخت"${sep}"1,250"\r\n"دو\r\nخط"${sep}\r\n\r\nآخر${sep}5`;
  const utf16 = (text, bigEndian) => {
    const bytes = [bigEndian ? 0xFE : 0xFF, bigEndian ? 0xFF : 0xFE];
    for (const ch of text) {
      const c = ch.charCodeAt(0);
      bytes.push(...(bigEndian ? [c >> 8, c & 255] : [c & 255, c >> 8]));
    }
    return new Uint8Array(bytes);
  };
  const cases = [
    ['UTF-8 with BOM, commas', encode('\uFEFF' + quoted(','))],
    ['UTF-8 without BOM, semicolons', encode(quoted(';'))],
    ['UTF-16 LE with BOM, tabs', utf16(quoted('\t'), false)],
    ['UTF-16 BE with BOM, commas', utf16(quoted(','), true)],
    ['Excel\'s sep= line', encode('sep=;\n' + quoted(';'))],
  ];
  for (const [what, bytes] of cases) {
    const wb = await readSpreadsheet(bytes);
    assert.equal(wb.kind, 'csv', what);
    // A separator inside quotes is text, not a field break: the semicolon case too.
    assert.deepEqual(wb.sheets[0].rows, rows, what);
    assert.deepEqual(wb.sheets[0].rowNumbers, [1, 2, 3, 5], what);
  }
  // Bytes that are no UTF-8: the Windows Arabic code page of old Persian
  // files (its yeh is the Arabic one, which the folding rule takes as ی).
  const cp1256 = new Uint8Array([0xE4, 0xC7, 0xE3, 0x2C, 0xDE, 0xED, 0xE3, 0xCA]);
  assert.equal(decodeText(cp1256), 'نام,ق\u064Aمت');
});

test('the real programs\' CSV files: LibreOffice\'s semicolons in UTF-8 and tabs in UTF-16', async () => {
  for (const name of ['lo-products-semicolon.csv', 'lo-products-utf16-tab.csv']) {
    const [s] = (await readSpreadsheet(fixture(name))).sheets;
    assert.deepEqual(s.rows[0], ['نام کالا', 'توضیحات', 'قیمت فروش', 'قیمت مصرف‌کننده', 'لینک'], name);
    assert.deepEqual(s.rows[1], ['فلش ۳۲ گیگ', 'سرعت بالا\nضد آب', '450000', '450000', 'مشاهده'], name);
    assert.equal(s.rows.length, 5, name);
  }
});

test('files are judged by their bytes; every failure is one Persian sentence', async () => {
  const zipOf = async (files) => {
    const zip = new JSZip();
    for (const [path, text] of Object.entries(files)) zip.file(path, text);
    return zip.generateAsync({ type: 'uint8array' });
  };
  const xlsx = await xlsxPackage({ 'xl/worksheets/sheet1.xml': worksheet(rowXml(1, [['A1', 'x']])) });
  assert.equal((await readSpreadsheet(xlsx.buffer)).kind, 'xlsx', 'an ArrayBuffer, whatever the file was called');
  assert.equal((await readSpreadsheet(fixture('lo-products.ods'))).kind, 'ods');
  assert.equal((await readSpreadsheet(fixture('notes.txt'))).kind, 'csv');

  const png = new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const brokenZip = xlsx.slice(0, 200);
  const failures = [
    ['old .xls from LibreOffice', fixture('lo-products.xls'), 'xls'],
    ['password-locked .xlsx from LibreOffice', fixture('lo-locked.xlsx'), 'encrypted'],
    ['a picture', png, 'notSpreadsheet'],
    ['a zip of something else', await zipOf({ 'word/document.xml': '<w/>' }), 'notSpreadsheet'],
    ['a binary workbook', await zipOf({ 'xl/workbook.bin': 'x' }), 'xlsb'],
    ['a cut-off zip', brokenZip, 'broken'],
    ['an empty file', new Uint8Array(0), null],
  ];
  for (const [what, bytes, code] of failures) {
    if (code === null) {
      assert.deepEqual((await readSpreadsheet(bytes)).sheets[0].rows, [], what);
      continue;
    }
    await assert.rejects(readSpreadsheet(bytes), (e) => {
      assert.equal(e.code, code, what);
      assert.match(e.message, /^[\u0600-\u06FF]/, `${what}: ${e.message}`);
      assert.doesNotMatch(e.message, /zip|directory|undefined|null|Error/i, what);
      return true;
    });
  }
  await assert.rejects(readSpreadsheet(fixture('lo-products.xls')), {
    message: 'این فایل با قالب قدیمی Excel (xls) است. آن را در Excel یا LibreOffice با قالب xlsx ذخیره کنید و دوباره وارد کنید.',
  });
});
