import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { readSpreadsheet } from '../../host/web/scripts/core/sheets/sheet-file.js';
import { cellText } from '../../host/web/scripts/core/sheets/sheet-cell.js';
import { planImport } from '../../host/web/scripts/core/import/import-plan.js';
import {
  matchTitles, chooseLayout, fieldColumns, setColumnField, setColumnUnit, readTitle, fileProblems, sheetLayout, applyOldLayout,
  XLSX_NO_SHEET, XLSX_NO_DATA, XLSX_NO_LAYOUT, TEMPLATE_TITLES, OWN_TITLES,
} from '../../host/web/scripts/core/import/import-columns.js';

const fixture = (name) => fs.readFileSync(new URL('../fixtures/import/' + name, import.meta.url));

// Title row -> the field of each cell ('-' for none) and '(t)' for toman.
function fieldsOf(titles) {
  const { byCol } = matchTitles(titles);
  return titles.map((t, i) => (byCol.get(i) ?? '-') + (readTitle(t).unit === 'toman' ? '(t)' : ''));
}

test('header titles by meaning: our workbook, the template and other shops\' layouts', () => {
  const table = [
    [OWN_TITLES, ['-', 'url', 'sku', 'name', 'description', 'category', 'price', 'status']],
    // Our workbook without its first column: the link column is no name.
    [OWN_TITLES.slice(1), ['url', 'sku', 'name', 'description', 'category', 'price', 'status']],
    [TEMPLATE_TITLES, ['name', 'sku', 'description', 'category', 'price', 'discountPrice', 'purchasePrice',
      'wholesalePrice', 'consumerPrice', 'status', 'url']],
    [['کد کالا', 'نام کالا', 'قیمت'], ['sku', 'name', 'price']],
    [['ردیف', 'کد محصول', 'نام محصول', 'قیمت (تومان)', 'موجودی'], ['-', 'sku', 'name', 'price(t)', 'quantity']],
    [['نام کالا', 'قیمت خرید', 'قیمت فروش'], ['name', 'purchasePrice', 'price']],
    // Arabic letters and ZWNJ written as a space fold to the same titles.
    [['نام كالا', 'دسته بندی', 'قيمت تخفيف دار', 'قیمت مصرف كننده'], ['name', 'category', 'discountPrice', 'consumerPrice']],
    [['شرح کالا', 'واحد', 'فی (ریال)', 'درصد تخفیف', 'تصویر', 'برند'], ['name', '-', 'price', '-', '-', '-']],
    [['Product Name', 'SKU', 'Price (IRT)', 'Qty', 'Link'], ['name', 'sku', 'price(t)', 'quantity', 'url']],
    [['عنوان', 'توضیحات کالا', 'گروه', 'قیمت به تومان', 'تعداد', 'آدرس صفحه'],
      ['name', 'description', 'category', 'price(t)', 'quantity', 'url']],
    [['نام', 'قیمت کالا', 'کد کالا در سایت', 'لینک تصویر', 'وضعیت موجودی'], ['name', 'price', 'sku', '-', 'status']],
    // A barcode is a field of its own; the code column is then the SKU.
    [['بارکد', 'شناسه', 'مدل کالا', 'نام'], ['barcode', 'sku', '-', 'name']],
    [['کد کالا', 'بارکد کالا', 'EAN', 'نام'], ['sku', 'barcode', '-', 'name']],
    [['قیمت همکار', 'قیمت عمده', 'فی خرید', 'مبلغ'], ['wholesalePrice', '-', 'purchasePrice', 'price']],
    // A containing title loses to an exact one, wherever it stands.
    [['عنوان کامل محصول', 'نام کالا'], ['-', 'name']],
    [['لینک محصول', 'محصول'], ['url', 'name']],
  ];
  for (const [titles, want] of table) assert.deepEqual(fieldsOf(titles), want, titles.join(' | '));
});

test('headers the leftmost-substring picker misread: each title feeds one field, the fitting one', () => {
  const table = [
    // One column no longer feeds two fields, and the plain name wins.
    [['شرح کالا', 'نام کالا'], ['description', 'name']],
    [['نام کالا', 'شرح کالا'], ['name', 'description']],
    [[, 'Product SKU'], ['-', 'sku']],
    // The leftmost price title is no longer the sale price.
    [['قیمت خرید', 'قیمت فروش'], ['purchasePrice', 'price']],
    [['x', 'قیمت تخفیف‌دار'], ['-', 'discountPrice']],
    [['ردیف', 'دسته‌بندی'], ['-', 'category']],
    [['نام', 'قیمت'], ['name', 'price']],
    // Titles compared under the folding rule: ZWNJ, direction marks, the
    // byte-order mark and no-break spaces as blanks, letter case folded.
    [['  Product\u200c SKU\u200f\uFEFF ', 'نام\u00a0کالا', 'قیمت تخفیف دار', 'دسته\u200cبندی'], ['sku', 'name', 'discountPrice', 'category']],
  ];
  for (const [titles, want] of table) {
    const { byCol } = matchTitles(titles);
    assert.deepEqual(Array.from(titles, (t, i) => byCol.get(i) ?? '-'), want, titles.join(' | '));
  }
  // A cell's text as the import reads it: trimmed, a number as written.
  assert.deepEqual([undefined, null, ' x ', 45292, '\u00a0y\n'].map(cellText), ['', '', 'x', '45292', 'y']);
});

test('words that mark another meaning rule a field out', () => {
  const never = [
    // title, fields it must never feed
    ['لینک محصول', ['name']], ['آدرس کالا', ['name']], ['url محصول', ['name']],
    ['قیمت خرید', ['price', 'discountPrice', 'wholesalePrice', 'consumerPrice']],
    ['قیمت خرید عمده', ['price', 'wholesalePrice']],
    ['کد محصول', ['name', 'url']], ['شناسه کالا', ['name']], ['sku کالا', ['name']], ['بارکد محصول', ['name']],
    ['ردیف', ['name', 'sku', 'price', 'quantity']], ['ردیف کالا', ['name', 'sku']],
    ['درصد تخفیف', ['discountPrice', 'price']], ['تخفیف (%)', ['discountPrice', 'price']],
  ];
  for (const [title, fields] of never) {
    const { byCol } = matchTitles([title, 'x']);
    for (const field of fields) assert.notEqual(byCol.get(0), field, `${title} is never ${field}`);
  }
  assert.equal(matchTitles(['کد محصول']).byCol.get(0), 'sku');
  assert.equal(matchTitles(['ردیف کالا']).byCol.get(0), undefined);
});

const sheetOf = (rows, extra = {}) => ({
  name: 'a', rows, rowNumbers: rows.map((_, i) => i + 1), links: new Map(), merges: [], cuts: [], ...extra,
});
const failure = (workbook) => {
  try {
    chooseLayout(workbook);
  } catch (e) {
    return e.message;
  }
  return null;
};

test('which sheet and which row: header rows, cover sheets, the headerless layout, and the failures', () => {
  const title = ['فهرست قیمت فروشگاه'];
  const header = ['نام کالا', 'قیمت'];
  let m = chooseLayout({ sheets: [sheetOf([title, ['تلفن: ۰۲۱']]), sheetOf([title, header, ['الف', 1]])] });
  assert.deepEqual([m.sheet, m.headerRow, m.firstDataRow, m.layout], [1, 1, 2, 'header'], 'products behind a cover sheet');
  m = chooseLayout({ sheets: [sheetOf([header, ['x', 1]], { hidden: true }), sheetOf([header, ['y', 2]])] });
  assert.equal(m.sheet, 1, 'a visible sheet before a hidden one');
  // Without a header nothing is taken from a column's place: the old layout
  // is offered, and set only when the user takes it.
  m = chooseLayout({ sheets: [sheetOf([['موجود', 1, '1,000', 'H1', 'ابزار', 'h.example.ir/1'], ['', 2, 5, 'H2', 'برق']])] });
  assert.deepEqual([m.layout, m.unnamed, m.oldLayout, m.firstDataRow, m.statusCodeColumn], ['headerless', true, true, 0, -1]);
  assert.deepEqual(m.columns.map((c) => c.field), [null, null, null, null, null, null]);
  const old = applyOldLayout(m);
  assert.equal(old.statusCodeColumn, 1);
  assert.deepEqual(fieldColumns(old), {
    name: 3, sku: -1, barcode: -1, description: -1, category: 4, price: 2, discountPrice: -1, purchasePrice: -1,
    wholesalePrice: -1, consumerPrice: -1, status: 0, quantity: -1, url: 5,
  });
  assert.equal(setColumnField(old, 1, 'status').statusCodeColumn, -1, 'the status code goes with the old status column');
  // A header must name the product and one field more.
  assert.equal(failure({ sheets: [sheetOf([['نام کالا', 'رنگ'], ['x', 'y']])] }), XLSX_NO_LAYOUT);
  assert.equal(failure({ sheets: [sheetOf([...Array(20).fill(title), header, ['A', 10]])] }), XLSX_NO_LAYOUT, 'a header in row 21');
  assert.equal(failure({ sheets: [] }), XLSX_NO_SHEET);
  assert.equal(failure({ sheets: [sheetOf([header]), sheetOf([])] }), XLSX_NO_DATA);
  assert.equal(failure({ sheets: [sheetOf([title, header])] }), XLSX_NO_DATA, 'a header with nothing under it');
  assert.equal(XLSX_NO_LAYOUT, 'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.');
});

test('a stock column of numbers is a quantity, of words a status', () => {
  const quantity = chooseLayout({ sheets: [sheetOf([['نام کالا', 'موجودی'], ['a', 2], ['b', '۰'], ['c', 'ندارد']])] });
  assert.equal(fieldColumns(quantity).quantity, 1);
  const words = chooseLayout({ sheets: [sheetOf([['نام کالا', 'موجودی'], ['a', 'موجود'], ['b', 'ندارد'], ['c', 3]])] });
  assert.deepEqual([fieldColumns(words).status, fieldColumns(words).quantity], [1, -1]);
});

test('our own workbook is known by its titles, also after a spreadsheet program rearranged it', async () => {
  const layouts = {};
  for (const name of ['own-export.xlsx', 'lo-own-col-a-deleted.xlsx', 'lo-own-col-inserted.xlsx', 'lo-own-reordered.xlsx',
    'lo-own-edited.xlsx', 'exceljs-template.xlsx', 'openpyxl-toman-stock.xlsx']) {
    layouts[name] = chooseLayout(await readSpreadsheet(fixture(name))).layout;
  }
  assert.deepEqual(layouts, {
    'own-export.xlsx': 'own', 'lo-own-col-a-deleted.xlsx': 'own', 'lo-own-col-inserted.xlsx': 'own',
    'lo-own-reordered.xlsx': 'own', 'lo-own-edited.xlsx': 'own', 'exceljs-template.xlsx': 'header',
    'openpyxl-toman-stock.xlsx': 'header',
  });
});

test('the user\'s choices: a field moves to the chosen column, a column can be ignored, a unit changed', () => {
  const m = chooseLayout({ sheets: [sheetOf([['کد کالا', 'نام کالا', 'قیمت', 'قیمت دوم'], ['a', 'b', 1, 2]])] });
  assert.deepEqual(m.columns.map((c) => [c.letter, c.title, c.field, c.unit]), [
    ['A', 'کد کالا', 'sku', 'rial'], ['B', 'نام کالا', 'name', 'rial'], ['C', 'قیمت', 'price', 'rial'], ['D', 'قیمت دوم', null, 'rial'],
  ]);
  const moved = setColumnField(m, 3, 'price');
  assert.deepEqual([fieldColumns(moved).price, moved.columns[2].field], [3, null], 'the price comes from D, C is ignored');
  const ignored = setColumnField(moved, 0, null);
  assert.equal(fieldColumns(ignored).sku, -1);
  const toman = setColumnUnit(ignored, 3, 'toman');
  assert.equal(toman.columns[3].unit, 'toman');
  // Each choice makes a new mapping; the one before stays as it was.
  assert.deepEqual([fieldColumns(m).price, fieldColumns(m).sku, m.columns[3].unit], [2, 0, 'rial']);
  assert.throws(() => setColumnField(m, 0, 'colour'));
  assert.throws(() => setColumnUnit(m, 0, 'dollar'));
});

test('only columns that hold data are offered, and at most a bounded number of them', () => {
  const sheet = (rows) => ({ name: 'a', rows, rowNumbers: rows.map((_, i) => i + 1), links: new Map(), merges: [], cuts: [] });
  // One stray cell at XFD, past an empty column C.
  const stray = [['نام کالا', 'قیمت'], ['پیچ', 100]];
  stray[1][16383] = 'x';
  const mapping = chooseLayout({ sheets: [sheet(stray)] });
  assert.deepEqual(mapping.columns.map((c) => [c.letter, c.field]), [['A', 'name'], ['B', 'price'], ['XFD', null]]);

  // A thousand filled columns: the bound, the named ones among them.
  const wide = [[], []];
  for (let col = 0; col < 1000; col++) {
    wide[0][col] = 'ستون ' + col;
    wide[1][col] = col;
  }
  wide[0][900] = 'نام کالا';
  wide[0][950] = 'قیمت';
  const offered = chooseLayout({ sheets: [sheet(wide)] }).columns;
  assert.equal(offered.length, 200);
  assert.deepEqual(offered.filter((c) => c.field).map((c) => [c.col, c.field]), [[900, 'name'], [950, 'price']]);

  // The headerless layout keeps its six columns, filled or not.
  const headerless = chooseLayout({ sheets: [sheet([['موجود', '', 100, 'پیچ', 'ابزار', 'x.ir'], ['موجود', '', 100, 'مهره', 'ابزار', 'x.ir']])] });
  assert.deepEqual(headerless.columns.map((c) => c.col), [0, 1, 2, 3, 4, 5]);
});

test('a header of two rows with merged cells, as LibreOffice saves it: one title per column', async () => {
  const workbook = await readSpreadsheet(fixture('lo-two-row-header.xlsx'));
  const mapping = chooseLayout(workbook, { unit: 'rial' });
  assert.deepEqual([mapping.headerRow, mapping.headerRows, mapping.firstDataRow], [0, 2, 2]);
  assert.deepEqual(mapping.columns.map((c) => [c.title, c.field, c.unit]), [
    ['نام کالا', 'name', 'rial'], ['کد کالا', 'sku', 'rial'],
    ['قیمت‌ها (تومان) فروش', 'price', 'toman'], ['قیمت‌ها (تومان) همکار', 'wholesalePrice', 'toman'],
    // Titled in the upper row only, merged down over the lower one.
    ['وضعیت', 'status', 'rial'],
  ]);
  const plan = planImport({ sheet: workbook.sheets[0], mapping, products: [] });
  assert.deepEqual(plan.additions.map((p) => [p.name, p.price, p.wholesalePrice, p.status]), [
    ['پیچ ۱۰ سانتی', 2500000, 2400000, 'موجود'], ['مهره ۸', 120000, 110000, 'ناموجود'], ['واشر فلزی', 30000, 28000, 'موجود'],
  ]);
  assert.deepEqual(fileProblems(workbook, mapping), []);

  // A header over its first data row, with a merged heading above: still one row.
  const sheet = { name: 'a', rows: [['نام کالا', 'قیمت'], ['پیچ', 100], ['مهره', 200]], rowNumbers: [1, 2, 3], links: new Map(), merges: [{ row: 0, from: 0, to: 1 }], cuts: [] };
  assert.equal(chooseLayout({ sheets: [sheet] }).firstDataRow, 1);
});

test('problems of the whole file: names and prices on two sheets, no price column, no status column', async () => {
  const workbook = await readSpreadsheet(fixture('lo-two-sheets.xlsx'));
  const mapping = chooseLayout(workbook);
  assert.equal(mapping.sheetName, 'کالاها');
  assert.deepEqual(fileProblems(workbook, mapping), [
    'نام کالاها در شیت «کالاها» است و قیمت‌ها در شیت «قیمت‌ها». هر بار یک شیت وارد می‌شود؛ ستون قیمت را کنار نام کالاها در همان شیت بگذارید و دوباره وارد کنید.',
    'در این فایل ستونی برای قیمت نیست؛ قیمتی وارد نمی‌شود، کالاهای جدید بدون قیمت ثبت می‌شوند و قیمت کالاهای موجود تغییر نمی‌کند.',
    'در این فایل ستونی برای وضعیت نیست؛ کالاهای جدید «موجود» ثبت می‌شوند و وضعیت کالاهای موجود تغییر نمی‌کند.',
  ]);
  // The prices sheet has no name column: no layout of its own.
  assert.equal(sheetLayout(workbook.sheets[1], 1), null);
  // A quantity column stands in for the status.
  const sheet = { name: 'a', rows: [['نام کالا', 'قیمت', 'تعداد'], ['پیچ', 100, 3]], rowNumbers: [1, 2], links: new Map(), merges: [], cuts: [] };
  assert.deepEqual(fileProblems({ sheets: [sheet] }, chooseLayout({ sheets: [sheet] })), []);
});

test('a column whose title is not understood is offered as the field its values look like', () => {
  const rows = [['نام کالا', 'کد کالا', 'ستون ۲', 'ستون ۳', 'یادداشت'], ['پیچ', 'P-1', '۲۵۰٬۰۰۰', 'ناموجود', 'سفارشی'], ['مهره', 'P-2', 1200, 'موجود', 'انبار ۲']];
  const sheet = { name: 'a', rows, rowNumbers: [1, 2, 3], links: new Map(), merges: [], cuts: [] };
  const mapping = chooseLayout({ sheets: [sheet] });
  assert.deepEqual(mapping.columns.map((c) => [c.field, c.likely]), [['name', undefined], ['sku', undefined], [null, 'price'], [null, 'status'], [null, undefined]]);
});

test('a column is offered for a field only when its values fit it', () => {
  const cases = [
    // values under an unknown title, the field offered
    [[1, 2, 3, 4, 5], undefined], // a row number
    [['۱', '۲', '۳', '۴'], undefined],
    [[6260000000101, '6260000000118', 6260000000125, 6260000000132], 'barcode'],
    // Eight-digit prices, one of them with a right EAN-8 check digit by chance.
    [[12500000, 12500001, 13750000, 9900000], 'price'],
    [[1, 2, 1, 1, 2], undefined], // status codes, no prices
    [['موجود', 'ناموجود', 'موجود'], 'status'],
    [['https://shop.example.ir/p/1', 'shop.example.ir/p/2', 'www.shop.example.ir/p/3'], 'url'],
    // Mostly no amounts: offered for nothing.
    [['۱۲۰٬۰۰۰', 'تماس بگیرید', 'تماس بگیرید', '۹۰٬۰۰۰'], undefined],
  ];
  for (const [values, want] of cases) {
    const rows = [['نام کالا', 'کد کالا', 'یادداشت'], ...values.map((v, i) => ['کالای ' + i, 'K-' + i, v])];
    const sheet = { name: 'a', rows, rowNumbers: rows.map((_, i) => i + 1), links: new Map(), merges: [], cuts: [] };
    assert.equal(chooseLayout({ sheets: [sheet] }).columns[2].likely, want, JSON.stringify(values));
  }
});
