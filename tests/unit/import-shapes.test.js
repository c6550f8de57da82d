// Sheet shapes an import must read right or name, from files LibreOffice
// and openpyxl made (tests/fixtures/import/make_shapes.py): what the
// preview says first, which column feeds which field in which unit and
// why, the problems of the whole file, and what would be stored.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { readSpreadsheet } from '../../host/web/scripts/core/sheets/sheet-file.js';
import {
  chooseLayout, fileProblems, mappingAlerts, mixedUnitProblems, applyOldLayout, setColumnField, bareLayout,
  XLSX_NO_LAYOUT,
} from '../../host/web/scripts/core/import/import-columns.js';
import { planImport } from '../../host/web/scripts/core/import/import-plan.js';
import { xlsxPackage, worksheet, workbookXml, relsXml, rowXml } from './sheet-helpers.js';

const fixture = (name) => fs.readFileSync(new URL('../fixtures/import/' + name, import.meta.url));

const NO_HEADER = 'این شیت ردیف عنوان ندارد و ستون‌ها از جای خود شناخته نمی‌شوند. فیلد هر ستون را خودتان انتخاب کنید؛ دست‌کم ستون «نام کالا».';
const NO_NAME = 'تا ستونی برای «نام کالا» انتخاب نشود، چیزی وارد نمی‌شود.';
const NO_STATUS = 'در این فایل ستونی برای وضعیت نیست؛ کالاهای جدید «موجود» ثبت می‌شوند و وضعیت کالاهای موجود تغییر نمی‌کند.';

// Each column as letter|title|field|likely|unit|where the unit came from.
const columnsOf = (mapping) => mapping.columns.map((c) => [c.letter, c.title, c.field || '-', c.likely || '-', c.unit,
  c.unitFrom + (c.unitSource ? ':' + c.unitSource : '')].join('|'));

async function preview(name, map = (m) => m) {
  const workbook = await readSpreadsheet(fixture(name));
  const mapping = map(chooseLayout(workbook, { unit: 'rial' }));
  const plan = planImport({ sheet: workbook.sheets[mapping.sheet], mapping, products: [] });
  return {
    workbook, mapping, plan,
    alerts: mappingAlerts(mapping),
    problems: [...fileProblems(workbook, mapping), ...mixedUnitProblems(plan, mapping)],
    stored: plan.additions.map((p) => [p.name, p.sku, p.barcode, p.price, p.wholesalePrice, p.discountPrice, p.status]),
  };
}

test('a sheet without a header row imports nothing until its columns are named; the old layout is one offer', async () => {
  const got = await preview('shape-no-header.xlsx');
  assert.deepEqual(got.alerts, [NO_HEADER, NO_NAME]);
  assert.deepEqual([got.mapping.headerRow, got.mapping.firstDataRow, got.mapping.oldLayout], [-1, 0, true]);
  // Nothing from a column's place; offers from values only: B's status
  // codes 1 and 2 are no price.
  assert.deepEqual(columnsOf(got.mapping), [
    'A||-|status|rial|shop', 'B||-|-|rial|shop', 'C||-|price|rial|shop', 'D||-|name|rial|shop', 'E||-|-|rial|shop',
    'F||-|url|rial|shop',
  ]);
  assert.deepEqual([got.plan.counts, got.plan.rows, got.problems], [{ added: 0, updated: 0, unchanged: 0, skipped: 0 }, [], []]);
  // Taken by the user: the old layout, or the name alone.
  const old = await preview('shape-no-header.xlsx', applyOldLayout);
  assert.deepEqual(old.alerts, []);
  assert.deepEqual(old.stored, [
    ['پیچ ۱۰ سانتی', '', undefined, 125000, undefined, undefined, 'موجود'],
    ['مهره ۸', '', undefined, 98000, undefined, undefined, 'ناموجود'],
    ['دریل شارژی', '', undefined, 4500000, undefined, undefined, 'موجود'],
    ['واشر فلزی', '', undefined, 30000, undefined, undefined, 'موجود'],
  ]);
  const named = await preview('shape-no-header.xlsx', (m) => setColumnField(m, 3, 'name'));
  assert.deepEqual([named.alerts, named.plan.counts.added, named.plan.additions[0].price], [[], 4, undefined]);
});

test('a sheet that plainly is no product list is refused; picked by hand it says so and offers nothing', async () => {
  for (const name of ['shape-results.xlsx', 'shape-results.csv']) {
    const workbook = await readSpreadsheet(fixture(name));
    assert.throws(() => chooseLayout(workbook), { message: XLSX_NO_LAYOUT }, name);
    // Its first row is titles nobody knows: shown as titles, never a product.
    const mapping = bareLayout(workbook.sheets[0], 0);
    assert.deepEqual([mapping.headerRow, mapping.firstDataRow], [0, 1], name);
    assert.deepEqual(mappingAlerts(mapping), [
      'عنوان ستون‌های این شیت شناخته نشد؛ ردیف ۱ عنوان ستون‌ها گرفته شد و وارد نمی‌شود. فیلد هر ستون را خودتان انتخاب کنید؛ دست‌کم ستون «نام کالا».',
      'این شیت فهرست کالا به نظر نمی‌رسد: هیچ ستونی نام‌هایی کنار قیمت یا کد ندارد. اگر شیت دیگری فهرست کالاست، آن را انتخاب کنید.',
      NO_NAME,
    ], name);
    assert.deepEqual(mapping.columns.map((c) => [c.title, c.field, c.likely]).slice(3, 6),
      [['HomeTeam', null, undefined], ['AwayTeam', null, undefined], ['FTHG', null, undefined]], name);
  }
});

test('likely fields only where the values fit: a row number is none, EAN-13 codes are the barcode', async () => {
  const got = await preview('openpyxl-barcodes.xlsx');
  assert.deepEqual(columnsOf(got.mapping), [
    'A|ردیف|-|-|rial|shop', 'B|نام کالا|name|-|rial|shop', 'C|قیمت فروش|price|-|rial|shop', 'D|شماره|-|barcode|rial|shop',
  ]);
  const taken = await preview('openpyxl-barcodes.xlsx', (m) => setColumnField(m, 3, 'barcode'));
  assert.deepEqual(taken.stored.map((r) => r.slice(0, 4)), [
    ['کالای 1', '', '6260000000101', 100000], ['کالای 2', '', '6260000000118', 200000], ['کالای 3', '', '6260000000125', 300000],
    ['کالای 4', '', '6260000000132', 400000], ['کالای 5', '', '6260000000149', 500000],
  ]);
  // Our own workbook's row numbers are offered for nothing.
  const own = await preview('own-export.xlsx');
  assert.deepEqual([own.mapping.columns[0].title, own.mapping.columns[0].likely], ['ردیف', undefined]);
});

test('two-row headers: a lost merge in a CSV, upper titles over the name and code or over a group alone, a title merged down, a title row above', async () => {
  const csv = await preview('lo-two-row-header.csv');
  assert.deepEqual([csv.mapping.headerRow, csv.mapping.headerRows], [0, 2]);
  assert.deepEqual(columnsOf(csv.mapping), [
    'A|نام کالا|name|-|rial|shop', 'B|کد کالا|sku|-|rial|shop',
    'C|قیمت‌ها (تومان) فروش|price|-|toman|group:قیمت‌ها (تومان)', 'D|قیمت‌ها (تومان) همکار|wholesalePrice|-|toman|group:قیمت‌ها (تومان)',
    'E|وضعیت|status|-|rial|shop',
  ]);
  const upper = await preview('shape-two-row-upper.xlsx');
  assert.deepEqual([upper.mapping.headerRow, upper.mapping.headerRows, upper.mapping.firstDataRow], [1, 2, 3]);
  assert.deepEqual(columnsOf(upper.mapping), [
    'A|مشخصات کالا نام|name|-|rial|shop', 'B|مشخصات کالا کد|sku|-|rial|shop',
    'C|قیمت (تومان) فروش|price|-|toman|group:قیمت (تومان)', 'D|قیمت (تومان) همکار|wholesalePrice|-|toman|group:قیمت (تومان)',
    'E|وضعیت|status|-|rial|shop',
  ]);
  const stored = [
    ['پیچ ۱۰ سانتی', 'P-1', undefined, 2500000, 2400000, undefined, 'موجود'],
    ['مهره ۸', 'P-2', undefined, 120000, 110000, undefined, 'ناموجود'],
    ['واشر فلزی', 'P-3', undefined, 30000, 28000, undefined, 'موجود'],
  ];
  // Only the price group titled above, the rest below; the CSV keeps no
  // merge, and the group's title stops at «وضعیت», a title of its own.
  const groups = [];
  for (const name of ['shape-two-row-group.xlsx', 'shape-two-row-group.csv']) {
    const got = await preview(name);
    assert.deepEqual([got.mapping.headerRow, got.mapping.headerRows], [0, 2], name);
    assert.deepEqual(columnsOf(got.mapping), [
      'A|نام کالا|name|-|rial|shop', 'B|کد کالا|sku|-|rial|shop',
      'C|قیمت‌ها (تومان) فروش|price|-|toman|group:قیمت‌ها (تومان)', 'D|قیمت‌ها (تومان) همکار|wholesalePrice|-|toman|group:قیمت‌ها (تومان)',
      'E|وضعیت|status|-|rial|shop',
    ], name);
    groups.push(got);
  }
  for (const got of [csv, upper, ...groups]) {
    assert.deepEqual([got.alerts, got.problems, got.plan.problems], [[], [], []]);
    assert.deepEqual(got.stored, stored);
  }
});

test('a column whose title was lost is named, takes its neighbour\'s unit, and a column with and without units says how many', async () => {
  const got = await preview('shape-lost-title.csv');
  assert.deepEqual(columnsOf(got.mapping), [
    'A|نام کالا|name|-|rial|shop', 'B|کد کالا|sku|-|rial|shop', 'C|قیمت فروش (تومان)|price|-|toman|title',
    'D||-|discountPrice|toman|neighbour:C',
  ]);
  assert.deepEqual(got.problems, [
    NO_STATUS,
    'ستون D عنوان ندارد؛ ۵ مقدار عددی دارد',
    'ستون C «قیمت فروش (تومان)»: ۳ مقدار واحد خود را دارند (۳ تومان) و ۲ مقدار بی‌واحدند؛ مقدارهای بی‌واحد به تومان خوانده شدند.',
  ]);
  // Taken as the wholesale price: in toman, as the column beside it.
  const taken = await preview('shape-lost-title.csv', (m) => setColumnField(m, 3, 'wholesalePrice'));
  assert.deepEqual(taken.stored.map((r) => [r[0], r[3], r[4]]), [
    ['پیچ ۱۰ سانتی', 2500000, 2400000], ['مهره ۸', 120000, 110000], ['واشر فلزی', 30000, 28000],
    ['دریل شارژی', 45000000, 43000000], ['میخ ۵ سانتی', 150000, 140000],
  ]);
  assert.deepEqual(taken.problems, [NO_STATUS, taken.problems[1]]);
});

test('a CSV that is not UTF-8 says the encoding it was read in, and reads in another when asked', async () => {
  const bytes = fixture('cp1256-products.csv');
  const guessed = await readSpreadsheet(bytes);
  assert.deepEqual([guessed.encoding, guessed.encodingGuessed, guessed.sheets[0].rows[1][0]], ['windows-1256', true, 'پيچ 10 سانتي']);
  const asked = await readSpreadsheet(bytes, undefined, { encoding: 'iso-8859-6' });
  assert.deepEqual([asked.encoding, asked.encodingGuessed], ['iso-8859-6', false]);
  assert.notEqual(asked.sheets[0].rows[1][0], 'پيچ 10 سانتي');
  const utf8 = await readSpreadsheet(fixture('template-filled.csv'));
  assert.deepEqual([utf8.encoding, utf8.encodingGuessed], ['utf-8', false]);
});

test('the smaller ones: a locked ods, a workbook found through the package\'s relationships, times with their seconds', async () => {
  await assert.rejects(readSpreadsheet(fixture('lo-locked.ods')), {
    code: 'encrypted',
    message: 'این فایل با گذرواژه قفل شده است. گذرواژه را در Excel یا LibreOffice بردارید، فایل را با قالب xlsx ذخیره کنید و دوباره وارد کنید.',
  });
  const moved = await xlsxPackage({
    'xl/workbook.xml': null, 'xl/_rels/workbook.xml.rels': null, 'xl/worksheets/sheet1.xml': null,
    '_rels/.rels': relsXml([{ id: 'rId1', type: 'officeDocument', target: 'book/main.xml' }]),
    'book/main.xml': workbookXml([{ name: 'کالاها', id: 'rId9' }]),
    'book/_rels/main.xml.rels': relsXml([{ id: 'rId9', type: 'worksheet', target: 'parts/one.xml' }]),
    'book/parts/one.xml': worksheet(rowXml(1, [['A1', 'نام کالا'], ['B1', 'قیمت']]) + rowXml(2, [['A2', 'پیچ'], ['B2', 500]])),
  });
  const read = await readSpreadsheet(moved);
  assert.deepEqual([read.kind, read.sheets[0].name, read.sheets[0].rows], ['xlsx', 'کالاها', [['نام کالا', 'قیمت'], ['پیچ', 500]]]);
  const times = await readSpreadsheet(fixture('openpyxl-times.xlsx'));
  assert.deepEqual(times.sheets[0].rows.slice(1).map((r) => [r[2], r[3]]), [
    [{ date: '10:30:15' }, { date: '2024-03-20 18:05:42' }], [{ date: '08:00' }, { date: '2024-03-21 09:00' }],
  ]);
});
