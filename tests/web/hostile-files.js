'use strict';

// Hostile spreadsheet files for the import's tests and benchmarks: a
// package around one hand-written sheet, a zip bomb, and the list of them
// the benchmarks open.

const fs = require('node:fs');
const zlib = require('node:zlib');
const JSZip = require('jszip');

// A workbook whose one sheet is the given XML, written as it is.
function sheetPackage(sheetXml) {
  const zip = new JSZip();
  zip.file('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="a" r:id="rId1"/></sheets></workbook>');
  zip.file('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/></Relationships>');
  zip.file('xl/worksheets/sheet1.xml', sheetXml);
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' });
}

// `size` zero bytes deflated, made once per size.
const deflatedZeros = new Map();
function zeros(size) {
  if (!deflatedZeros.has(size)) {
    const deflate = zlib.createDeflateRaw({ level: 9 });
    const chunks = [];
    deflate.on('data', (c) => chunks.push(c));
    deflatedZeros.set(size, new Promise((resolve) => deflate.on('end', () => resolve(Buffer.concat(chunks)))));
    const block = Buffer.alloc(1 << 20);
    for (let n = 0; n < size; n += block.length) deflate.write(block);
    deflate.end();
  }
  return deflatedZeros.get(size);
}

// A zip whose one sheet inflates to `size` zero bytes while it declares
// 1 KB, or its true size with { honest: true }.
async function zipBomb(size, { honest = false } = {}) {
  const deflated = zeros(size);
  const entries = [
    ['xl/workbook.xml', Buffer.from('<workbook xmlns:r="r"><sheets><sheet name="a" r:id="rId1"/></sheets></workbook>'), 0],
    ['xl/_rels/workbook.xml.rels', Buffer.from('<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/></Relationships>'), 0],
    ['xl/worksheets/sheet1.xml', await deflated, 8],
  ];
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, data, method] of entries) {
    const n = Buffer.from(name);
    const declared = method && !honest ? 1024 : (method ? size : data.length);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034B50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(declared, 22);
    local.writeUInt16LE(n.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014B50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(method, 10);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(declared, 24);
    central.writeUInt16LE(n.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, n, data);
    centrals.push(central, n);
    offset += 30 + n.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054B50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// A sheet as full as the readers' bounds let it be: 200,000 rows of 25
// cells (5,000,000 cells, each a shared string of ten letters; the cells
// without references, to stay under the inflated-size bound).
async function fullSheet() {
  const rows = 200000;
  const cols = 25;
  const strings = ['<sst>'];
  for (let k = 0; k < 1000; k++) strings.push(`<si><t>کالا${String(k).padStart(6, '0')}</t></si>`);
  strings.push('</sst>');
  const zip = new JSZip();
  zip.file('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="a" r:id="rId1"/></sheets></workbook>');
  zip.file('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>'
    + '<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>');
  zip.file('xl/sharedStrings.xml', strings.join(''));
  const parts = ['<worksheet><sheetData>'];
  for (let r = 1; r <= rows; r++) {
    let row = `<row r="${r}">`;
    for (let c = 0; c < cols; c++) row += `<c t="s"><v>${(r * cols + c) % 1000}</v></c>`;
    parts.push(row + '</row>');
  }
  parts.push('</sheetData></worksheet>');
  zip.file('xl/worksheets/sheet1.xml', parts.join(''));
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' });
}

// The hostile files of the import's tests and benchmarks: [what, make()],
// make() resolving with the file's bytes.
function hostileWorkbooks() {
  return [
    ['a cell at column ZZZZZZ', () => sheetPackage('<worksheet><sheetData><row r="1"><c r="ZZZZZZ1"><v>1</v></c></row></sheetData></worksheet>')],
    ['20,000 unclosed <c>', () => sheetPackage('<worksheet><sheetData><row r="1">' + '<c r="A1">'.repeat(20000))],
    ['20,000 unclosed <row>', () => sheetPackage('<worksheet><sheetData>' + '<row><c r="A1" t="inlineStr"><is><t>x'.repeat(20000))],
    ['a 50 MB cell', () => sheetPackage('<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>نام کالا</t></is></c>'
      + '<c r="B1" t="inlineStr"><is><t>توضیحات</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>x</t></is></c>'
      + '<c r="B2" t="inlineStr"><is><t>' + 'ب'.repeat(25 * 1024 * 1024) + '</t></is></c></row></sheetData></worksheet>')],
    ['a part declaring more than 200 MB', () => zipBomb(220 * 1024 * 1024, { honest: true })],
    ['a part declaring 1 KB and inflating to 220 MB', () => zipBomb(220 * 1024 * 1024)],
    ['300 MB declared', () => zipBomb(300 * 1024 * 1024, { honest: true })],
    ['300 MB declared as 1 KB', () => zipBomb(300 * 1024 * 1024)],
    ['5,000,000 cells, the most a sheet may hold', fullSheet],
  ];
}

// A workbook of the given sheet and shared strings.
function sharedStringsPackage(sheetXml, stringsXml) {
  const zip = new JSZip();
  zip.file('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="a" r:id="rId1"/></sheets></workbook>');
  zip.file('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>'
    + '<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>');
  zip.file('xl/sharedStrings.xml', stringsXml);
  zip.file('xl/worksheets/sheet1.xml', sheetXml);
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' });
}

// 20,000 rows whose description is one shared 32,767-character text: a
// small file, 655 million characters once every row is read.
function sharedLongDescription() {
  const rows = ['<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>نام کالا</t></is></c>'
    + '<c r="B1" t="inlineStr"><is><t>توضیحات</t></is></c></row>'];
  for (let r = 2; r <= 20001; r++) rows.push(`<row r="${r}"><c r="A${r}" t="inlineStr"><is><t>کالا ${r}</t></is></c><c r="B${r}" t="s"><v>0</v></c></row>`);
  rows.push('</sheetData></worksheet>');
  return sharedStringsPackage(rows.join(''), `<sst><si><t>${'ت'.repeat(32767)}</t></si></sst>`);
}

// One ODS row of 16,384 cells repeated 199,990 times, in under 1 KB.
function repeatedOds() {
  const zip = new JSZip();
  zip.file('mimetype', 'application/vnd.oasis.opendocument.spreadsheet');
  zip.file('content.xml', '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
    + 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    + 'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
    + '<table:table table:name="a"><table:table-row table:number-rows-repeated="199990">'
    + '<table:table-cell table:number-columns-repeated="16384" office:value-type="string"><text:p>x</text:p></table:table-cell>'
    + '</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>');
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' });
}

// A list with one stray cell in the last column, XFD.
function strayCellAtXfd() {
  return sheetPackage('<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>نام کالا</t></is></c>'
    + '<c r="B1" t="inlineStr"><is><t>قیمت فروش</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>پیچ</t></is></c>'
    + '<c r="B2"><v>1000</v></c><c r="XFD2"><v>1</v></c></row></sheetData></worksheet>');
}

// 100,000 rows without an SKU column: every row shares the empty key.
function keylessRows(count = 100000) {
  const rows = ['<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>نام کالا</t></is></c>'
    + '<c r="B1" t="inlineStr"><is><t>قیمت فروش</t></is></c></row>'];
  for (let r = 2; r <= count + 1; r++) rows.push(`<row r="${r}"><c r="A${r}" t="inlineStr"><is><t>کالا ${r}</t></is></c><c r="B${r}"><v>${r * 10}</v></c></row>`);
  rows.push('</sheetData></worksheet>');
  return sheetPackage(rows.join(''));
}

// Files that once crashed or froze the page: [what, make()].
function onceChokingWorkbooks() {
  return [
    ['one shared 32,767-character description under 20,000 rows', sharedLongDescription],
    ['an ODS row of 16,384 cells repeated 199,990 times', repeatedOds],
    ['one stray cell at column XFD', strayCellAtXfd],
    ['100,000 rows without an SKU column', () => keylessRows()],
  ];
}

// Backups past the restore's bounds, written to a file in pieces so that
// node holds them once: [what, write(path)].
function hostileBackups() {
  return [
    ['a backup with one 100 MB description', (file) => {
      const fd = fs.openSync(file, 'w');
      fs.writeSync(fd, '{"products":[{"id":1,"name":"ok"},{"id":2,"name":"big","description":"');
      const piece = Buffer.alloc(1024 * 1024, 'a');
      for (let i = 0; i < 100; i++) fs.writeSync(fd, piece);
      fs.writeSync(fd, '"}]}');
      fs.closeSync(fd);
    }],
    ['a backup nested 100,000 deep', (file) => fs.writeFileSync(file, '{"products":[{"name":"a","extra":' + '['.repeat(100000) + ']'.repeat(100000) + '}]}')],
  ];
}

module.exports = { sheetPackage, zipBomb, hostileWorkbooks, onceChokingWorkbooks, hostileBackups };
