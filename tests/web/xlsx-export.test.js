'use strict';

// The Excel button's workbook, opened by ExcelJS and read raw with JSZip.

const test = require('node:test');
const assert = require('node:assert/strict');
const ExcelJS = require('exceljs');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const { downloadFrom } = require('./sheets-helpers');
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

async function exportWorkbook(page) {
  const { name, buf } = await downloadFrom(page, 'خروجی Excel');
  assert.equal(name, 'Tovrelin-Price-List.xlsx');
  return buf;
}

async function readWithExcelJs(buf) {
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(buf);
  return wb;
}

// The values of A..H of every row after the header: a link's text, '' for
// an empty cell, '~' for a cell merged into A.
function sheetRows(ws) {
  const rows = [];
  ws.eachRow((row, r) => {
    if (r === 1) return;
    const values = [];
    for (let c = 1; c <= 8; c++) {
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
  assert.deepEqual([1, 2, 3, 4, 5, 6, 7, 8].map((c) => ws.getColumn(c).width), [9, 22, 20, 48, 42, 28, 22, 18]);

  const header = ws.getRow(1);
  assert.equal(header.height, 28);
  assert.deepEqual(header.values.slice(1),
    ['ردیف', 'لینک محصول', 'کد یا مدل', 'نام کالا', 'توضیحات', 'دسته‌بندی', 'قیمت (ریال)', 'وضعیت']);
  for (let c = 1; c <= 8; c++) {
    const cell = header.getCell(c);
    assert.deepEqual(cell.font, { bold: true, size: 11, color: { argb: 'FFFFFFFF' }, name: 'Tahoma' });
    assert.deepEqual(cell.fill, { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0C4A6E' } });
    assert.deepEqual(cell.alignment, { horizontal: 'center', vertical: 'middle' });
  }

  // Category, then name; no category first; numbering runs over the sheet.
  assert.deepEqual(sheetRows(ws), [
    [NO_CATEGORY, '~', '~', '~', '~', '~', '~', '~'],
    [1, '', '', 'باتری', '', NO_CATEGORY, 0, 'موجود'],
    [2, 'مشاهده محصول', '', 'کابل', '', NO_CATEGORY, 0, 'موجود'],
    ['ابزار', '~', '~', '~', '~', '~', '~', '~'],
    [3, 'مشاهده محصول', '', 'آچار & <پیچ>', 'دو\nخط', 'ابزار', 2500000, 'موجود'],
    [4, '', 'S-1', 'پیچ', '', 'ابزار', 1200, 'موجود'],
    ['برق', '~', '~', '~', '~', '~', '~', '~'],
    [5, '', '', 'لامپ', '', 'برق', 12.5, 'ناموجود'],
  ]);
  assert.deepEqual(ws.model.merges, ['A2:H2', 'A5:H5', 'A8:H8']);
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

test('the package: parts in order, one-line XML, stored entries, equal bytes for equal lists', async () => {
  const { context, page } = await openWith(PRODUCTS);
  const first = await exportWorkbook(page);
  const second = await exportWorkbook(page);
  assert.ok(first.equals(second), 'two exports of one list are byte-for-byte equal');
  const zip = await JSZip.loadAsync(first);
  assert.deepEqual(Object.keys(zip.files), [
    '[Content_Types].xml', '_rels/.rels', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels', 'xl/styles.xml',
    'xl/worksheets/sheet1.xml', 'xl/worksheets/_rels/sheet1.xml.rels',
  ]);
  for (const [name, entry] of Object.entries(zip.files)) {
    const xml = await entry.async('string');
    assert.ok(xml.startsWith('<?xml version="1.0" encoding="UTF-8"?><'), name);
    assert.doesNotMatch(xml, />\s+</, `${name} has no breaks between elements`);
    assert.equal(entry._data.compressedSize, entry._data.uncompressedSize, `${name} is stored`);
  }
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
  assert.deepEqual(sheetRows(ws), [['c', '~', '~', '~', '~', '~', '~', '~'], [1, 'مشاهده محصول', '', 'xy', 'a\tb\nc' + 'def', 'c', 0, 'موجود']]);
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

test('the list view decides which products go in; sort, output tick box and toman do not matter', async () => {
  const cases = [
    { what: 'a search hides products and the heading of a group left empty', q: 'لامپ', names: ['لامپ'], headings: ['برق'] },
    { what: 'the category filter', cat: 'ابزار', names: ['آچار & <پیچ>', 'پیچ'], headings: ['ابزار'] },
    { what: 'the status filter', st: 'ناموجود', names: ['لامپ'], headings: ['برق'] },
    {
      what: 'price sort, only-available ticked, toman',
      sortBy: 'priceDesc', onlyAvailable: true, settings: { currency: 'toman' },
      names: ['باتری', 'کابل', 'آچار & <پیچ>', 'پیچ', 'لامپ'], headings: [NO_CATEGORY, 'ابزار', 'برق'],
      prices: [0, 0, 2500000, 1200, 12.5],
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
      assert.equal(ws.getCell('G1').value, 'قیمت (ریال)', c.what);
      assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)', 'the list itself shows toman');
    }
    await context.close();
  }
});
