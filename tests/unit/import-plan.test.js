import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import ExcelJS from 'exceljs';
import { readSpreadsheet } from '../../host/web/scripts/core/sheets/sheet-file.js';
import { chooseLayout, setColumnField, setColumnUnit, applyOldLayout } from '../../host/web/scripts/core/import/import-columns.js';
import { planImport, indexProducts, readingsCache } from '../../host/web/scripts/core/import/import-plan.js';
import { NO_CATEGORY } from '../../host/web/scripts/core/product/product.js';

const AV = 'موجود';
const UN = 'ناموجود';
const fixture = (name) => fs.readFileSync(new URL('../fixtures/import/' + name, import.meta.url));
const OWN_PRODUCTS = JSON.parse(fixture('own-products.json'));

const product = (id, fields) => ({
  id, imageName: '', imageData: '', sku: '', name: '', description: '', category: '', price: 0, discountPrice: 0,
  status: AV, stock: 1, url: '', ...fields,
});

function deepFreeze(value) {
  if (value && typeof value === 'object') {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

const sheetOf = (rows, extra = {}) => ({
  name: 'a', rows, rowNumbers: rows.map((_, i) => i + 1), links: new Map(), merges: [], cuts: [], ...extra,
});

// The list as it would stand after the plan were written.
function applied(products, plan) {
  const list = products.slice();
  for (const { index, record } of plan.updates) list[index] = record;
  return [...list, ...plan.additions];
}

function planRows(rows, products, extra, { oldLayout = false } = {}) {
  const sheet = sheetOf(rows, extra);
  const found = chooseLayout({ sheets: [sheet] });
  const mapping = oldLayout ? applyOldLayout(found) : found;
  return planImport({ sheet, mapping, products: deepFreeze(products) });
}

async function planFile(name, products = []) {
  const workbook = await readSpreadsheet(fixture(name));
  const mapping = chooseLayout(workbook);
  const plan = planImport({ sheet: workbook.sheets[mapping.sheet], mapping, products: deepFreeze(structuredClone(products)) });
  return { plan, mapping, list: applied(products, plan) };
}

const byName = (list) => Object.fromEntries(list.map((p) => [p.name, p]));

test('rows match by SKU, else name, first in list order, under the folding rule; new ones follow the largest id', () => {
  const products = [
    product(1, { sku: 'A', name: 'Old' }),
    product(2, { name: 'Dup', price: 5 }),
    product(3, { name: 'dup ', price: 6 }),
    product(4, { sku: 'B', name: 'Other' }),
    product(10, { sku: 'AL', name: 'Alpha' }),
    product(11, { sku: 'BE', name: 'Beta' }),
    product(12, { sku: 'CHG-25W', name: 'شارژر' }),
    product(13, { name: 'کابل سیمی' }),
  ];
  const plan = planRows([
    ['نام کالا', 'کد کالا', 'توضیحات', 'قیمت'],
    ['New', ' a ', 'r1'], // SKU, letter case and blanks aside
    ['Old', '', 'r2'], // that name is gone now: added
    ['NEW', '', 'r3'], // the renamed product, by name
    ['DUP\u200c', '', 'r4'], // first of two equal names
    ['Other', 'C-1', 'r5'], // unknown SKU, known name: takes the SKU
    ['X', 'c-1', 'r6'], // and is found by it
    ['Twice', 'T', 'r7'], // added ...
    ['Twice again', 't', 'r8'], // ... then updated by the repeated SKU
    ['Dup', 'B', 'r9'], // B was given up by product 4
    ['alpha', 'be', 'r10'], // Beta renamed alpha ...
    ['ALPHA', '', 'r11'], // ... yet Alpha stays first in list order
    ['', 'Z', 'r12'], // no name: skipped
    ['شارژر فندکی', 'CHG-۲۵W', 'r13'], // SKU in Persian digits
    ['كابل سيمي', '', 'r14'], // name in Arabic letters
  ], products);
  assert.deepEqual(plan.counts, { added: 2, updated: 11, unchanged: 0, skipped: 1 });
  assert.deepEqual(applied(products, plan).map((p) => [p.id, p.name, p.sku, p.description]), [
    [1, 'NEW', 'a', 'r3'],
    [2, 'Dup', 'B', 'r9'],
    [3, 'dup ', '', ''],
    [4, 'X', 'c-1', 'r6'],
    [10, 'ALPHA', 'AL', 'r11'],
    [11, 'alpha', 'be', 'r10'],
    [12, 'شارژر فندکی', 'CHG-۲۵W', 'r13'],
    [13, 'كابل سيمي', '', 'r14'],
    [14, 'Old', '', 'r2'],
    [15, 'Twice again', 't', 'r8'],
  ]);
  assert.deepEqual(plan.rows.map((r) => r.action).join(' '),
    'update new update update update update new update update update update skip update update');
});

test('what a row sets: fields, prices in every unit, statuses, and what it leaves alone', () => {
  const products = [
    product(1, { sku: 'K', name: 'Kept', description: 'old', category: 'ابزار', price: 777, discountPrice: 55, status: UN, stock: 0 }),
    product(2, { sku: 'N', name: 'NoCat', category: '' }),
  ];
  const plan = planRows([
    ['کد کالا', 'نام کالا', 'توضیحات', 'دسته‌بندی', 'قیمت فروش', 'قیمت تخفیف‌دار', 'قیمت خرید (تومان)', 'قیمت همکاری',
      'قیمت مصرف‌کننده', 'وضعیت'],
    // Empty cells leave prices and status; an empty description clears it.
    ['K', 'Kept', '', '', '', undefined, '', '', '', ''],
    ['N', 'NoCat', 'd', 'بدون دسته‌بندی', '۱٬۲۵۰٬۰۰۰', '125,000 تومان', '12,000', '1,250,000 ریال', '۹۹۰۰۰۰ ریال', 'ندارد'],
    ['', 'Fresh', undefined, undefined, 1000, undefined, undefined, undefined, undefined, undefined],
  ], products);
  const got = byName(applied(products, plan));
  assert.deepEqual(got.Kept, { ...products[0], description: '' });
  assert.deepEqual(got.NoCat, {
    ...products[1], description: 'd', price: 1250000, discountPrice: 1250000, purchasePrice: 120000,
    wholesalePrice: 1250000, consumerPrice: 990000, status: UN, stock: 0,
  });
  // A new product gets its fields in this order, no category as the label, and is available.
  assert.deepEqual(Object.entries(got.Fresh), Object.entries({
    id: 3, imageName: '', imageData: '', name: 'Fresh', sku: '', description: '', category: NO_CATEGORY, price: 1000,
    status: AV, stock: 1,
  }));
  assert.deepEqual(plan.counts, { added: 1, updated: 2, unchanged: 0, skipped: 0 });
  assert.deepEqual(plan.rows[1].priceChanges, [
    { field: 'price', from: 0, to: 1250000 }, { field: 'discountPrice', from: 0, to: 1250000 },
    { field: 'purchasePrice', from: null, to: 120000 }, { field: 'wholesalePrice', from: null, to: 1250000 },
    { field: 'consumerPrice', from: null, to: 990000 },
  ]);
  assert.deepEqual(plan.problems, []);
});

test('every problem of a row is said in Persian, by its row in the sheet, and changes nothing', () => {
  const products = [product(1, { sku: 'P', name: 'Priced', price: 500, url: 'https://old.example.ir/p' })];
  const rows = [['کد کالا', 'نام کالا', 'قیمت', 'قیمت خرید', 'وضعیت', 'لینک']];
  for (let i = 2; i < 12; i++) rows.push([`F${i}`, `filler ${i}`, i]);
  rows.push(['P', 'Priced', '۱۲۵ هزار', '-400', 'شاید', 'مشاهده']);
  rows.push(['NEW', 'Fresh', { date: '2024-03-20' }, { formula: 'A1*2' }, 'شاید', 'مشاهده']);
  rows.push([{ date: '2024-01-05' }, 'Dated code', 1]);
  rows.push(['Z', '', 5]);
  rows.push(['Q', { formula: 'B2' }, 5]);
  const plan = planRows(rows, products);
  assert.deepEqual(plan.problems.map((p) => p.text), [
    'ردیف ۱۲: قیمت «۱۲۵ هزار» خوانده نشد؛ قیمت قبلی می‌ماند',
    'ردیف ۱۲: قیمت خرید «-400» منفی است و ثبت نمی‌شود؛ قیمت خرید قبلی می‌ماند',
    'ردیف ۱۲: «مشاهده» نشانی لینک نیست؛ لینک قبلی می‌ماند',
    'ردیف ۱۲: وضعیت «شاید» شناخته نشد؛ وضعیت قبلی می‌ماند',
    'ردیف ۱۳: در ستون قیمت تاریخ «2024-03-20» آمده است؛ کالای جدید بدون قیمت ثبت می‌شود',
    'ردیف ۱۳: فرمول ستون «قیمت خرید» مقدار ذخیره‌شده ندارد؛ کالای جدید بدون قیمت خرید ثبت می‌شود',
    'ردیف ۱۳: «مشاهده» نشانی لینک نیست؛ کالای جدید بدون لینک ثبت می‌شود',
    'ردیف ۱۳: وضعیت «شاید» شناخته نشد؛ کالای جدید «موجود» ثبت می‌شود',
    'ردیف ۱۴: در ستون کد کالا تاریخ «2024-01-05» آمده است؛ کد کالا خوانده نشد',
    'ردیف ۱۵: نام کالا خالی است؛ این ردیف وارد نمی‌شود',
    'ردیف ۱۶: فرمول ستون «نام کالا» مقدار ذخیره‌شده ندارد؛ این ردیف وارد نمی‌شود',
  ]);
  assert.deepEqual(plan.problems.map((p) => p.rowNumber), [12, 12, 12, 12, 13, 13, 13, 13, 14, 15, 16]);
  const got = byName(applied(products, plan));
  assert.deepEqual(got.Priced, products[0], 'nothing of the row was taken');
  assert.equal(plan.rows.find((r) => r.rowNumber === 12).action, 'unchanged');
  assert.deepEqual([got.Fresh.price, got.Fresh.purchasePrice, got.Fresh.url, got.Fresh.status], [undefined, undefined, undefined, AV]);
  assert.deepEqual([got['Dated code'].sku, plan.counts.skipped], ['', 2]);
});

test('links: the target over the shown text, relative or bare addresses made whole, equal ones kept as stored', () => {
  const products = [product(1, { name: 'Same', url: 'shop.example.ir/p?a=1&b=2' })];
  const rows = [['نام کالا', 'قیمت', 'لینک'], ['Same', 0, 'مشاهده'], ['Bare', 1, 'www.shop.example.ir/p/1'],
    ['Relative', 1, 'مشاهده'], ['Scheme', 1, 'javascript:alert(1)']];
  const links = new Map([
    [1, new Map([[2, 'shop.example.ir/p%3Fa=1&b=2']])],
    [3, new Map([[2, '../www.shop.example.ir/p/1']])],
  ]);
  const plan = planRows(rows, products, { links });
  const got = byName(applied(products, plan));
  assert.deepEqual([got.Same.url, got.Bare.url, got.Relative.url, got.Scheme.url],
    ['shop.example.ir/p?a=1&b=2', 'https://www.shop.example.ir/p/1', 'https://www.shop.example.ir/p/1', undefined]);
  assert.deepEqual(plan.rows.map((r) => r.action), ['unchanged', 'new', 'new', 'new']);
  assert.deepEqual(plan.problems.map((p) => p.text), ['ردیف ۵: «javascript:alert(1)» نشانی لینک نیست؛ کالای جدید بدون لینک ثبت می‌شود']);
});

test('the headerless layout: status text or the code in B, and heading rows that span merged cells', () => {
  const plan = planRows([
    [AV, 1, '1,000', 'H1', 'ابزار', 'h.example.ir/1'],
    ['', 2, 500, 'H2', 'برق'],
    ['=A1', 1, '', 'H3', 'برق'],
    ['2', '', '', 'H4', 'برق'],
  ], [], {}, { oldLayout: true });
  assert.deepEqual(plan.additions.map((p) => [p.name, p.price, p.category, p.url, p.status, 'description' in p]), [
    ['H1', 1000, 'ابزار', 'https://h.example.ir/1', AV, false],
    ['H2', 500, 'برق', undefined, UN, false],
    ['H3', undefined, 'برق', undefined, AV, false],
    ['H4', undefined, 'برق', undefined, UN, false],
  ]);
  const headed = planRows([['نام کالا', 'قیمت'], ['لوازم برقی'], ['کلید', 5]], [], { merges: [{ row: 1, from: 0, to: 1 }] });
  assert.deepEqual([headed.counts, headed.additions.map((p) => p.name)], [{ added: 1, updated: 0, unchanged: 0, skipped: 0 }, ['کلید']]);
});

test('our own workbook read back changes nothing, and neither do columns deleted, inserted or moved', async () => {
  for (const name of ['own-export.xlsx', 'lo-own-col-a-deleted.xlsx', 'lo-own-col-inserted.xlsx', 'lo-own-reordered.xlsx']) {
    const { plan, list } = await planFile(name, OWN_PRODUCTS);
    assert.deepEqual(plan.counts, { added: 0, updated: 0, unchanged: 7, skipped: 0 }, name);
    assert.deepEqual([plan.updates, plan.problems], [[], []], name);
    assert.deepEqual(list, OWN_PRODUCTS, name);
  }
});

test('our own workbook edited in LibreOffice imports exactly the edits', async () => {
  const { plan, list, mapping } = await planFile('lo-own-edited.xlsx', OWN_PRODUCTS);
  assert.equal(mapping.sheetName, 'کالاهای من');
  assert.deepEqual(plan.counts, { added: 1, updated: 4, unchanged: 3, skipped: 0 });
  const edited = structuredClone(OWN_PRODUCTS);
  Object.assign(edited[1], { category: 'روشنایی' });
  Object.assign(edited[2], { status: UN, stock: 0, url: 'https://shop.example.ir/p/cable' });
  Object.assign(edited[5], { price: 4800000 });
  Object.assign(edited[6], { price: 90000 });
  edited.push({ id: 8, imageName: '', imageData: '', name: 'مولتی‌متر', sku: 'M-8', description: '', category: 'برق',
    price: 1250000, status: AV, stock: 1 });
  assert.deepEqual(list, edited);
  assert.deepEqual(plan.rows.flatMap((r) => r.priceChanges), [
    { field: 'price', from: 4500000, to: 4800000 }, { field: 'price', from: 85000, to: 90000 },
  ]);
});

test('other shops\' files read right', async () => {
  let { plan, mapping } = await planFile('openpyxl-toman-stock.xlsx');
  assert.deepEqual(plan.additions.map((p) => [p.sku, p.name, p.price, p.status]), [
    ['P-1', 'هدفون بی‌سیم', 12500000, AV], ['P-2', 'شارژر دیواری', 4800000, UN], ['P-3', 'کابل تایپ‌سی', 950000, UN],
    ['P-4', 'پاوربانک', 21000000, UN],
  ]);
  ({ plan } = await planFile('openpyxl-purchase-sale.xlsx'));
  assert.deepEqual(plan.additions.map((p) => [p.name, p.price, p.purchasePrice]), [['دفتر ۱۰۰ برگ', 45000, 30000], ['خودکار آبی', 12000, 8000]]);
  ({ plan, mapping } = await planFile('openpyxl-cover-sheet.xlsx'));
  assert.equal(mapping.sheetName, 'کالاها');
  assert.deepEqual(plan.additions.map((p) => [p.sku, p.name, p.price, p.url]), [
    ['A-100', 'آچار فرانسه', 350000, 'https://shop.example.ir/p/wrench'], ['A-101', 'انبردست', 420000, undefined],
  ]);
  ({ plan } = await planFile('openpyxl-amounts-statuses.xlsx'));
  const got = byName(plan.additions);
  const names = ['persian digits', 'arabic digits', 'persian separator', 'dots', 'toman word', 'rial word', 'no-break spaces', 'arabic comma'];
  assert.deepEqual(names.map((n) => got[n].price), Array(8).fill(1250000));
  assert.deepEqual(['persian digits', 'arabic digits', 'persian separator', 'dots', 'toman word', 'rial word', 'no-break spaces',
    'arabic comma', 'in words', 'negative', 'unknown status'].map((n) => got[n].status),
  [AV, UN, UN, UN, UN, UN, UN, UN, AV, AV, AV]);
  assert.deepEqual(['in words', 'negative', 'date price', 'formula price'].map((n) => 'price' in got[n]), [false, false, false, false]);
  assert.equal(plan.problems.length, 6);
  ({ plan } = await planFile('exceljs-template.xlsx'));
  assert.deepEqual(plan.additions[0], {
    id: 1, imageName: '', imageData: '', name: 'میخ ۵ سانتی', sku: 'N-5', description: 'بسته ۱ کیلویی', category: 'ابزار',
    price: 150000, discountPrice: 140000, purchasePrice: 100000, wholesalePrice: 120000, consumerPrice: 160000,
    url: 'https://shop.example.ir/p/nail-5', status: UN, stock: 0,
  });
});

test('the template, CSV in three encodings and separators, and ods read right', async () => {
  const { plan } = await planFile('template-filled.csv');
  assert.deepEqual(plan.additions.map((p) => [p.name, p.description, p.price, p.purchasePrice, p.url, p.status]), [
    ['لوله پی‌وی‌سی', 'قطر ۲ اینچ، "درجه یک"', 125000, 98000, 'https://www.shop.example.ir/p/pipe', AV],
    ['شیر فلکه', '', 1250000, undefined, undefined, UN],
  ]);
  await assert.rejects(planFile('template-empty.csv'), { message: 'فایل اکسل داده قابل ورود ندارد.' });
  const lists = [];
  for (const name of ['lo-products.ods', 'lo-products-semicolon.csv', 'lo-products-utf16-tab.csv']) {
    const { plan: p } = await planFile(name);
    assert.deepEqual(p.counts, { added: 3, updated: 0, unchanged: 1, skipped: 0 }, name);
    lists.push(p.additions.map(({ url, ...rest }) => rest));
    if (name.endsWith('.ods')) {
      assert.deepEqual(p.additions.map((a) => a.url), ['https://shop.example.ir/p/flash', 'https://www.shop.example.ir/p/ram', undefined]);
    }
  }
  assert.deepEqual(lists[1], lists[0]);
  assert.deepEqual(lists[2], lists[0]);
  assert.deepEqual(lists[0][0], {
    id: 1, imageName: '', imageData: '', name: 'فلش ۳۲ گیگ', sku: '', description: 'سرعت بالا\nضد آب', category: NO_CATEGORY,
    price: 450000, consumerPrice: 450000, status: AV, stock: 1,
  });
  await assert.rejects(planFile('notes.txt'), { message: /^ساختار ستون‌ها شناسایی نشد/ });
});

test('re-mapping plans again from the same rows: a column ignored or its unit changed', () => {
  const products = [product(1, { sku: 'A', name: 'a', price: 100 })];
  const sheet = sheetOf([['کد کالا', 'نام کالا', 'قیمت'], ['A', 'a', 200], ['B', 'b', 300]]);
  const mapping = chooseLayout({ sheets: [sheet] });
  const index = indexProducts(products);
  const first = planImport({ sheet, mapping, products, index });
  assert.deepEqual([first.counts.updated, first.updates[0].record.price], [1, 200]);
  const ignored = planImport({ sheet, mapping: setColumnField(mapping, 2, null), products, index });
  assert.deepEqual([ignored.counts, ignored.updates], [{ added: 1, updated: 0, unchanged: 1, skipped: 0 }, []]);
  const toman = planImport({ sheet, mapping: setColumnUnit(mapping, 2, 'toman'), products, index });
  assert.deepEqual(toman.additions[0].price, 3000);
  // Without the SKU column rows match by name.
  const byNameOnly = planImport({ sheet, mapping: setColumnField(mapping, 0, null), products, index });
  assert.equal(byNameOnly.updates[0].record.sku, 'A');
  assert.equal(products[0].price, 100, 'the products given are never changed');
});

// A sheet whose cell reads are counted by column, and a look-up whose
// searches are counted: what a plan reads and matches.
function watchedSheet(rows) {
  const reads = new Map();
  const watched = rows.map((row) => new Proxy(row, {
    get(target, key, receiver) {
      if (typeof key === 'string' && /^\d+$/.test(key)) reads.set(Number(key), (reads.get(Number(key)) || 0) + 1);
      return Reflect.get(target, key, receiver);
    },
  }));
  return { sheet: sheetOf(watched), reads };
}

function watchedIndex(products) {
  const index = indexProducts(products);
  const searches = { count: 0 };
  for (const key of ['bySku', 'byName']) {
    const map = index[key];
    index[key] = { get: (k) => { searches.count++; return map.get(k); } };
  }
  return { index, searches };
}

test('a column change plans again from what was read: only a column not read before is read, and rows are matched again only when the name or SKU column changed', () => {
  const products = [product(1, { sku: 'A', name: 'a', price: 100 }), product(2, { name: 'b', price: 5 })];
  const rows = [['کد کالا', 'نام کالا', 'قیمت', 'وضعیت', 'توضیحات', 'وزن']];
  for (let i = 0; i < 50; i++) rows.push([i % 3 ? 'N' + i : 'A', i % 5 ? 'b' : 'name ' + i, 100 + i, i % 2 ? AV : UN, 'd' + i, i + 1]);
  const { sheet, reads } = watchedSheet(rows);
  const { index, searches } = watchedIndex(products);
  const readings = readingsCache();
  let mapping = chooseLayout({ sheets: [sheet] });
  assert.deepEqual(mapping.columns.map((c) => c.field), ['sku', 'name', 'price', 'status', 'description', null]);
  const plan = (m) => planImport({ sheet, mapping: m, products, index, readings });
  const readAgain = (m) => {
    reads.clear();
    searches.count = 0;
    const made = plan(m);
    // What the cache gives is what a plan made afresh gives.
    assert.deepEqual(made, planImport({ sheet: sheetOf(rows), mapping: m, products }));
    return { cols: Object.fromEntries(reads), matched: searches.count > 0 };
  };
  plan(mapping);
  const rowCount = rows.length;
  const steps = [
    ['price ignored', setColumnField(mapping, 2, null), {}, false],
    ['its unit changed', setColumnUnit(mapping, 2, 'toman'), {}, false],
    ['the weights read as the price', setColumnField(mapping, 5, 'price'), { 5: rowCount }, false],
    ['and back', mapping, {}, false],
    ['descriptions as the category', setColumnField(mapping, 4, 'category'), { 4: rowCount }, false],
    ['SKU ignored', setColumnField(mapping, 0, null), {}, true],
    ['and back, matched as before', mapping, {}, false],
    ['the name from the descriptions', setColumnField(mapping, 4, 'name'), { 4: rowCount }, true],
  ];
  for (const [what, changed, cols, matched] of steps) {
    assert.deepEqual(readAgain(changed), { cols, matched }, what);
  }
  // Another list (the products changed while the preview was open) is matched again.
  const other = watchedIndex(products.slice());
  searches.count = 0;
  planImport({ sheet, mapping, products: other.index.products, index: other.index, readings });
  assert.ok(other.searches.count > 0);
});

test('a 10,000-row workbook through the preview: half updates, half new', async () => {
  const n = 10000;
  const products = [];
  for (let i = 1; i <= n; i++) products.push(product(i, { sku: 'SKU-' + i, name: 'کالای شماره ' + i, price: 1000 * i }));
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Sheet1');
  ws.addRow(['نام کالا', 'کد کالا', 'دسته‌بندی', 'قیمت فروش', 'وضعیت']);
  for (let i = 1; i <= n; i++) {
    const known = i % 2 === 1;
    ws.addRow([known ? 'کالای شماره ' + i : 'کالای تازه ' + i, known ? 'SKU-' + i : 'NEW-' + i, 'دسته ' + (i % 30),
      (1100 * i).toLocaleString('en-US'), i % 4 ? AV : UN]);
  }
  const workbook = await readSpreadsheet(new Uint8Array(await wb.xlsx.writeBuffer()));
  const mapping = chooseLayout(workbook);
  const plan = planImport({ sheet: workbook.sheets[0], mapping, products });
  assert.deepEqual(plan.counts, { added: 5000, updated: 5000, unchanged: 0, skipped: 0 });
  assert.deepEqual([plan.updates.length, plan.additions.length, plan.problems.length], [5000, 5000, 0]);
  assert.deepEqual(plan.rows[0].priceChanges, [{ field: 'price', from: 1000, to: 1100 }]);
  assert.deepEqual([plan.additions[0].id, plan.additions[4999].id, plan.additions[4999].name], [10001, 15000, 'کالای تازه 10000']);
});

// Elements copied by slice and filter while fn runs: a plan that copies a
// key's list at every row copies the square of the rows.
function elementsCopied(fn) {
  const { slice, filter } = Array.prototype;
  let copied = 0;
  Array.prototype.slice = function (...args) { copied += this.length; return slice.apply(this, args); };
  Array.prototype.filter = function (...args) { copied += this.length; return filter.apply(this, args); };
  try {
    return [fn(), copied];
  } finally {
    Object.assign(Array.prototype, { slice, filter });
  }
}

test('100,000 rows without an SKU column plan with work in proportion to the rows', () => {
  const N = 100000;
  const products = Array.from({ length: 1000 }, (_, i) => product(i + 1, { name: 'کالای ' + i, price: 10 }));
  // Every other name is new; names repeat, so later rows find rows added before them.
  const rows = [['نام کالا', 'قیمت']];
  for (let i = 0; i < N; i++) rows.push(['کالای ' + (i % 2 ? i % 1000 : 1000 + (i % 20000)), 20]);
  const mapping = chooseLayout({ sheets: [sheetOf(rows)] });
  assert.equal(mapping.columns.some((c) => c.field === 'sku'), false);
  const [plan, copied] = elementsCopied(() => planImport({ sheet: sheetOf(rows), mapping, products }));
  assert.ok(copied < 10 * (N + products.length), 'copied ' + copied + ' elements');
  assert.deepEqual(plan.counts, { added: 10000, updated: 500, unchanged: N - 10500, skipped: 0 });
  // The rows of one new name all update the record its first row added.
  const list = applied(products, plan);
  assert.equal(list.length, 11000);
  const last = plan.rows[N - 2];
  assert.equal(last.record, plan.rows[N - 2 - 20000].record);
  assert.equal(last.record.id, 1000 + 1 + ((N - 2) % 20000) / 2);
});
