'use strict';

// The Excel button's workbook, opened by ExcelJS and by openpyxl, read raw
// with JSZip and listed by unzip.

const test = require('node:test');
const assert = require('node:assert/strict');
const ExcelJS = require('exceljs');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const { exportWorkbookAs } = require('./sheets-helpers');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { twoPriceProduct, seedThroughPage } = require('./data-helpers');

const env = usePage();
// ExcelJS names the XML's vertical="center" 'middle'.

const NO_CATEGORY = 'بدون دسته‌بندی';

// Five products in three groups; ids in an order unlike the workbook's.
const PRODUCTS = [
  twoPriceProduct(1, { name: 'پیچ', sku: 'S-1', category: 'ابزار', price: 1200 }),
  twoPriceProduct(2, { name: 'آچار & <پیچ>', category: 'ابزار', price: 2500000, url: 'shop.example/p?a=1&b=2', description: 'دو\nخط' }),
  twoPriceProduct(3, { name: 'لامپ', category: 'برق', status: 'ناموجود', stock: 0, price: 12.5 }),
  twoPriceProduct(4, { name: 'کابل', url: 'https://x.example/k' }),
  twoPriceProduct(5, { name: 'باتری', category: undefined, price: undefined }),
];

async function openWith(records, settings) {
  const opened = await env.open();
  await seedThroughPage(opened.page, { products: records, settings });
  return opened;
}

async function exportWorkbook(page, prices) {
  const { name, buf } = await exportWorkbookAs(page, prices);
  assert.equal(name, 'Tovrelin-Price-List.xlsx');
  return buf;
}

// unzip's listing of a workbook: each entry's method and date.
function workbookListing(buf) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tovrelin-xlsx-')), 'w.xlsx');
  fs.writeFileSync(file, buf);
  return execFileSync('unzip', ['-v', file], { encoding: 'utf8' }).split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((f) => f.length >= 8 && /^\d+$/.test(f[0]) && /^(Defl:N|Stored)$/.test(f[1]))
    .map((f) => ({ method: f[1], date: f[4], name: f[7] }));
}

function localToday() {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

async function readWithExcelJs(buf) {
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(buf);
  return wb;
}

// The values of every column of every row after the header: a link's
// text, '' for an empty cell, '~' for a cell merged into A.
function sheetRows(ws) {
  const rows = [];
  const columns = ws.getRow(1).cellCount;
  ws.eachRow((row, r) => {
    if (r === 1) return;
    const values = [];
    for (let c = 1; c <= columns; c++) {
      const cell = row.getCell(c);
      const v = cell.value;
      if (c > 1 && cell.isMerged) values.push('~');
      else values.push(v && typeof v === 'object' ? v.text : (v === null ? '' : v));
    }
    rows.push(values);
  });
  return rows;
}

test('the workbook: sheet, view, columns, header and heading rows, cells, links and page setup', async () => {
  const { context, page } = await openWith(PRODUCTS);
  const wb = await readWithExcelJs(await exportWorkbook(page));
  assert.equal(wb.worksheets.length, 1);
  const ws = wb.worksheets[0];
  assert.equal(ws.name, 'لیست قیمت');
  const view = ws.views[0];
  assert.deepEqual(
    { rtl: view.rightToLeft, state: view.state, ySplit: view.ySplit, topLeftCell: view.topLeftCell, zoom: view.zoomScale },
    { rtl: true, state: 'frozen', ySplit: 1, topLeftCell: 'A2', zoom: 90 });
  assert.deepEqual([1, 2, 3, 4, 5, 6, 7, 8, 9].map((c) => ws.getColumn(c).width), [9, 22, 20, 48, 42, 28, 20, 20, 18]);

  // The catalogue's prices (sale and discounted, the default mode), in the shop's unit.
  const header = ws.getRow(1);
  assert.equal(header.height, 28);
  assert.deepEqual(header.values.slice(1),
    ['ردیف', 'لینک محصول', 'کد یا مدل', 'نام کالا', 'توضیحات', 'دسته‌بندی', 'قیمت فروش (ریال)', 'قیمت تخفیف‌دار (ریال)', 'وضعیت']);
  for (let c = 1; c <= 9; c++) {
    const cell = header.getCell(c);
    assert.deepEqual(cell.font, { bold: true, size: 11, color: { argb: 'FFFFFFFF' }, name: 'Tahoma' });
    assert.deepEqual(cell.fill, { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0C4A6E' } });
    assert.deepEqual(cell.alignment, { horizontal: 'center', vertical: 'middle' });
  }

  // Category, then name; no category first; numbering runs over the sheet.
  // A price other than the sale price that a product lacks is an empty cell.
  assert.deepEqual(sheetRows(ws), [
    [NO_CATEGORY, '~', '~', '~', '~', '~', '~', '~', '~'],
    [1, '', '', 'باتری', '', NO_CATEGORY, 0, '', 'موجود'],
    [2, 'مشاهده محصول', '', 'کابل', '', NO_CATEGORY, 0, '', 'موجود'],
    ['ابزار', '~', '~', '~', '~', '~', '~', '~', '~'],
    [3, 'مشاهده محصول', '', 'آچار & <پیچ>', 'دو\nخط', 'ابزار', 2500000, '', 'موجود'],
    [4, '', 'S-1', 'پیچ', '', 'ابزار', 1200, '', 'موجود'],
    ['برق', '~', '~', '~', '~', '~', '~', '~', '~'],
    [5, '', '', 'لامپ', '', 'برق', 12.5, '', 'ناموجود'],
  ]);
  assert.deepEqual(ws.model.merges, ['A2:I2', 'A5:I5', 'A8:I8']);
  for (const r of [2, 5, 8]) {
    const row = ws.getRow(r);
    assert.equal(row.height, 24);
    assert.deepEqual(row.getCell(1).font, { bold: true, size: 12, color: { argb: 'FF0C4A6E' }, name: 'Tahoma' });
    assert.deepEqual(row.getCell(1).fill, { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFDCEEF3' } });
    assert.deepEqual(row.getCell(1).alignment, { horizontal: 'right', vertical: 'middle' });
  }
  assert.equal(ws.getRow(3).height, undefined, 'product rows keep the default height');
  assert.equal(ws.getCell('G6').type, ExcelJS.ValueType.Number);
  assert.equal(ws.getCell('A6').type, ExcelJS.ValueType.Number);
  assert.deepEqual(ws.getCell('G6').font, { bold: true, size: 16, color: { argb: 'FF17242B' }, name: 'Tahoma' });
  assert.deepEqual(ws.getCell('G6').alignment, { horizontal: 'center', vertical: 'middle' });
  // Numbers still, shown with thousands separators; a fraction only where there is one.
  assert.deepEqual(['G6', 'G9', 'A6'].map((ref) => ws.getCell(ref).numFmt), ['#,##0', '#,##0.##', undefined]);

  // Links exactly as typed (no scheme added), only on products that have one.
  const links = {};
  ws.eachRow((row, r) => {
    const v = row.getCell(2).value;
    if (v && v.hyperlink) links['B' + r] = v.hyperlink;
  });
  // Links as the catalogue gives them: http(s) as typed, any other made https.
  assert.deepEqual(links, { B4: 'https://x.example/k', B6: 'https://shop.example/p?a=1&b=2' });

  const ps = ws.pageSetup;
  assert.deepEqual(
    { paperSize: ps.paperSize, orientation: ps.orientation, fitToPage: ps.fitToPage, fitToWidth: ps.fitToWidth,
      fitToHeight: ps.fitToHeight, dpi: [ps.horizontalDpi, ps.verticalDpi], margins: ps.margins },
    { paperSize: 9, orientation: 'portrait', fitToPage: true, fitToWidth: 1, fitToHeight: 0, dpi: [300, 300],
      margins: { left: 0.2, right: 0.2, top: 0.35, bottom: 0.35, header: 0.1, footer: 0.1 } });
  await context.close();
});

test('the package: parts in order, one-line XML, compressed and dated entries, the same parts for the same list', async () => {
  const { context, page } = await openWith(PRODUCTS);
  const first = await exportWorkbook(page);
  const second = await exportWorkbook(page);
  const zip = await JSZip.loadAsync(first);
  const again = await JSZip.loadAsync(second);
  for (const name of Object.keys(zip.files)) {
    assert.equal(await again.file(name).async('string'), await zip.file(name).async('string'), `${name} the same`);
  }
  assert.deepEqual(Object.keys(zip.files), [
    '[Content_Types].xml', '_rels/.rels', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels', 'xl/styles.xml',
    'xl/worksheets/sheet1.xml', 'xl/worksheets/_rels/sheet1.xml.rels',
  ]);
  for (const [name, entry] of Object.entries(zip.files)) {
    const xml = await entry.async('string');
    assert.ok(xml.startsWith('<?xml version="1.0" encoding="UTF-8"?><'), name);
    assert.doesNotMatch(xml, />\s+</, `${name} has no breaks between elements`);
    assert.ok(entry._data.compressedSize < entry._data.uncompressedSize, `${name} is compressed`);
  }
  assert.deepEqual(workbookListing(first).map(({ method, date }) => [method, date]),
    Object.keys(zip.files).map(() => ['Defl:N', localToday()]), 'every entry deflated and dated today');
  const sheet = await zip.file('xl/worksheets/sheet1.xml').async('string');
  assert.match(sheet, /<c r="D6" s="0" t="inlineStr"><is><t>آچار &amp; &lt;پیچ&gt;<\/t><\/is><\/c>/);
  assert.match(sheet, /<c r="B3" s="0" t="inlineStr"><is><t><\/t><\/is><\/c>/, 'an empty text still gives a cell');
  assert.match(sheet, /<row r="2" ht="24" customHeight="1"><c r="A2" s="2" t="inlineStr"><is><t>بدون دسته‌بندی<\/t><\/is><\/c><\/row>/);
  // Excel reads the first two fills as these two whatever is written there.
  const styles = await zip.file('xl/styles.xml').async('string');
  assert.match(styles, /<fills count="4"><fill><patternFill patternType="none"\/><\/fill><fill><patternFill patternType="gray125"\/><\/fill>/);
  const rels = await zip.file('xl/worksheets/_rels/sheet1.xml.rels').async('string');
  assert.match(rels, /Id="rId2" Type="http:\/\/schemas.openxmlformats.org\/officeDocument\/2006\/relationships\/hyperlink" Target="https:\/\/shop.example\/p\?a=1&amp;b=2" TargetMode="External"/);
  await context.close();
});

test('characters XML does not allow are left out, so the workbook stays readable', async () => {
  const { context, page } = await openWith([twoPriceProduct(1, {
    name: 'x\u0001y', description: 'a\tb\nc\u000Bd\u000Ce\uFFFEf', category: 'c\u001F', url: 'shop.example/\u0002p',
  })]);
  const ws = (await readWithExcelJs(await exportWorkbook(page))).worksheets[0];
  assert.deepEqual(sheetRows(ws), [['c', '~', '~', '~', '~', '~', '~', '~', '~'], [1, 'مشاهده محصول', '', 'xy', 'a\tb\nc' + 'def', 'c', 0, '', 'موجود']]);
  assert.equal(ws.getCell('B3').value.hyperlink, 'https://shop.example/p');
  await context.close();
});

test('a text longer than Excel\'s 32,767 characters is cut there, and the alert says how many cells were cut', async () => {
  const { context, page } = await openWith([
    // Only a description may be longer than a cell (a restore bounds names
    // and SKUs far lower); a cell at the limit is kept whole (unit tests).
    twoPriceProduct(1, { name: 'بلند', description: 'ت'.repeat(40000) }),
    twoPriceProduct(2, { name: 'مرز', description: 'ی'.repeat(32768) }),
  ]);
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.accept();
  });
  const ws = (await readWithExcelJs(await exportWorkbook(page))).worksheets[0];
  assert.deepEqual(dialogs, ['فایل Excel ساخته شد، اما متن ۲ خانه بیش از ۳۲٬۷۶۷ نویسه (بیشترین اندازه یک خانه در Excel) بود و در همین اندازه کوتاه شد.']);
  const rows = sheetRows(ws);
  const row = (name) => rows.find((r) => r[3] === name);
  assert.deepEqual([row('بلند')[4], row('مرز')[4]], ['ت'.repeat(32767), 'ی'.repeat(32767)]);
  // Nothing to cut, nothing said.
  await page.evaluate(async () => {
    products = [{ id: 3, name: 'کوتاه' }];
    await saveAll(products);
    apply();
  });
  await exportWorkbook(page);
  assert.equal(dialogs.length, 1);
  await context.close();
});

test('an empty view gives the header row alone in six parts', async () => {
  const { context, page } = await openWith(PRODUCTS);
  await page.fill('#q', 'هیچ‌چیز');
  const buf = await exportWorkbook(page);
  const zip = await JSZip.loadAsync(buf);
  assert.equal(Object.keys(zip.files).length, 6);
  assert.equal(zip.file('xl/worksheets/_rels/sheet1.xml.rels'), null);
  const sheet = await zip.file('xl/worksheets/sheet1.xml').async('string');
  assert.doesNotMatch(sheet, /mergeCells|hyperlinks/);
  const ws = (await readWithExcelJs(buf)).worksheets[0];
  assert.equal(ws.rowCount, 1);
  await context.close();
});

test('the list view decides which products go in; sort and output tick box do not matter; toman is toman', async () => {
  const cases = [
    { what: 'a search hides products and the heading of a group left empty', q: 'لامپ', names: ['لامپ'], headings: ['برق'] },
    { what: 'the category filter', cat: 'ابزار', names: ['آچار & <پیچ>', 'پیچ'], headings: ['ابزار'] },
    { what: 'the status filter', st: 'ناموجود', names: ['لامپ'], headings: ['برق'] },
    {
      what: 'price sort, only-available ticked, toman',
      sortBy: 'priceDesc', onlyAvailable: true, settings: { currency: 'toman' },
      names: ['باتری', 'کابل', 'آچار & <پیچ>', 'پیچ', 'لامپ'], headings: [NO_CATEGORY, 'ابزار', 'برق'],
      prices: [0, 0, 250000, 120, 1.25],
    },
  ];
  for (const c of cases) {
    const { context, page } = await openWith(PRODUCTS, c.settings);
    if (c.q) await page.fill('#q', c.q);
    if (c.cat) await page.selectOption('#cat', c.cat);
    if (c.st) await page.selectOption('#st', c.st);
    if (c.sortBy) await page.selectOption('#sortBy', c.sortBy);
    if (c.onlyAvailable) await page.check('#onlyAvailableOutput');
    const ws = (await readWithExcelJs(await exportWorkbook(page))).worksheets[0];
    const rows = sheetRows(ws);
    assert.deepEqual(rows.filter((r) => typeof r[0] === 'number').map((r) => r[3]), c.names, c.what);
    assert.deepEqual(rows.filter((r) => typeof r[0] === 'string').map((r) => r[0]), c.headings, c.what);
    if (c.prices) {
      assert.deepEqual(rows.filter((r) => typeof r[0] === 'number').map((r) => r[6]), c.prices, c.what);
      assert.equal(ws.getCell('G1').value, 'قیمت فروش (تومان)', c.what);
      assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)', 'the list itself shows toman');
    }
    await context.close();
  }
});

// openpyxl (Debian's, beside whatever python3 is first on the path) reads
// the workbook with every warning made an error: titles, values and
// number formats of the first sheet, row by row.
const OPENPYXL_READ = `
import json, sys, warnings
warnings.simplefilter('error')
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[[c.value, c.number_format] for c in row] for row in ws.iter_rows()]))
`;
function readWithOpenpyxl(buf) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tovrelin-xlsx-')), 'w.xlsx');
  fs.writeFileSync(file, buf);
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  return JSON.parse(execFileSync(python, ['-c', OPENPYXL_READ, file], { encoding: 'utf8' }));
}

test('all five prices for the shop itself, in toman, with a barcode column; openpyxl reads it without a warning', async () => {
  const products = [
    twoPriceProduct(1, { name: 'شارژر', sku: 'C-1', barcode: '6260000000017', category: 'لوازم', price: 27500000, discountPrice: 25000005,
      purchasePrice: 20000000, wholesalePrice: 23000000, consumerPrice: 29000000 }),
    twoPriceProduct(2, { name: 'کابل', category: 'لوازم', price: 1500000 }),
  ];
  const cases = [
    ['mode', 'sale-discount', ['قیمت فروش (تومان)', 'قیمت تخفیف‌دار (تومان)'], [[2750000, 2500000.5], [150000, null]]],
    ['mode', 'wholesale', ['قیمت همکاری (تومان)', 'قیمت فروش (تومان)'], [[2300000, 2750000], [null, 150000]]],
    ['all', 'sale', ['قیمت فروش (تومان)', 'قیمت تخفیف‌دار (تومان)', 'قیمت خرید (تومان)', 'قیمت همکاری (تومان)', 'قیمت مصرف‌کننده (تومان)'],
      [[2750000, 2500000.5, 2000000, 2300000, 2900000], [150000, null, null, null, null]]],
  ];
  for (const [prices, priceMode, titles, amounts] of cases) {
    const { context, page } = await openWith(products, { currency: 'toman', priceMode });
    const buf = await exportWorkbook(page, prices);
    const rows = readWithOpenpyxl(buf);
    assert.deepEqual(rows[0].map(([v]) => v), ['ردیف', 'لینک محصول', 'کد یا مدل', 'بارکد', 'نام کالا', 'توضیحات', 'دسته‌بندی', ...titles, 'وضعیت'], priceMode);
    const items = rows.filter((r) => typeof r[0][0] === 'number');
    assert.deepEqual(items.map((r) => r.slice(7, 7 + titles.length).map(([v]) => v)), amounts, priceMode);
    assert.deepEqual(items.map((r) => r[3][0]), ['6260000000017', ''], 'an empty text cell where there is none');
    for (const r of items) {
      for (const [v, format] of r.slice(7, 7 + titles.length)) {
        if (v !== null) assert.equal(format, Number.isInteger(v) ? '#,##0' : '#,##0.##', `${v}`);
      }
    }
    // ExcelJS reads the same.
    const ws = (await readWithExcelJs(buf)).worksheets[0];
    assert.deepEqual(ws.getRow(1).values.slice(8, 8 + titles.length), titles);
    await context.close();
  }
});

test('compressed, the workbook of 2,000 products is a fraction of its parts', async () => {
  const many = Array.from({ length: 2000 }, (_, i) => twoPriceProduct(i + 1, {
    name: `گوشی مدل ${i}`, sku: `M-${i}`, category: `دسته ${i % 20}`, price: 27500000 + i * 10000, description: 'گارانتی ۱۸ ماهه',
  }));
  const { context, page } = await openWith(many);
  const buf = await exportWorkbook(page);
  const zip = await JSZip.loadAsync(buf);
  let parts = 0;
  for (const entry of Object.values(zip.files)) parts += (await entry.async('uint8array')).length;
  assert.ok(buf.length * 5 < parts, `${buf.length} bytes for ${parts} bytes of parts`);
  assert.equal(readWithOpenpyxl(buf).length, 1 + 20 + 2000);
  await context.close();
});
