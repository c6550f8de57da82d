'use strict';

// Sheet shapes in the import's preview, driven as a person does: a sheet
// without titles holds the import until its columns are named; a column
// of EAN-13 codes becomes the products' barcodes, which the editor shows
// and the labels print; a CSV in the old Windows code page says so and can
// be read another way.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { usePage } = require('./harness');
const { openWith: openStored } = require('./sheets-helpers');
const { pageReadAll } = require('./data-helpers');
const { summary, choose, confirmImport, previewShown, setColumn } = require('./import-helpers');
const { productRow, saveAndClose } = require('./editor-helpers');
const { openLabelsWindow, openLabelsPrint, decodedSymbols } = require('./labels-helpers');

const env = usePage();
const fixture = (name) => fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'import', name));

test('a sheet without a header row: said first, nothing preselected, no import until a column is the name', async () => {
  const opened = await openStored(env, { products: [] });
  const { page } = opened;
  assert.equal(await choose(opened, fixture('shape-no-header.xlsx'), 'old.xlsx'), null);
  assert.match(await page.textContent('#importSource'), /بدون ردیف عنوان/);
  assert.deepEqual(await page.locator('#importAlert p').allTextContents(), [
    'این شیت ردیف عنوان ندارد و ستون‌ها از جای خود شناخته نمی‌شوند. فیلد هر ستون را خودتان انتخاب کنید؛ دست‌کم ستون «نام کالا».',
    'تا ستونی برای «نام کالا» انتخاب نشود، چیزی وارد نمی‌شود.',
    'ستون‌ها به ترتیب فهرست‌های قدیمی بی‌عنوان می‌مانند: A وضعیت، C قیمت، D نام کالا، E دسته‌بندی، F لینک. همین باشد',
  ]);
  // The window opens on the first column's choice, not on a button that does nothing.
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'فیلد ستون A');
  assert.equal(await page.locator('#importConfirm').isDisabled(), true);
  assert.equal(await page.textContent('#importConfirmWhy'), 'ستونی برای «نام کالا» انتخاب کنید.');
  let shown = await previewShown(page);
  assert.deepEqual(shown.columns.map(([, field]) => field), Array(6).fill('نادیده گرفتن'));
  assert.deepEqual([shown.counts, shown.rows], [['کالای جدید ۰', 'به‌روزرسانی ۰', 'بدون تغییر ۰', 'رد‌شده ۰'], []]);
  // Offers from the values, one press each: D reads as names.
  const offers = await page.locator('.import-likely').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label')));
  assert.deepEqual(offers, ['ستون A به‌عنوان وضعیت', 'ستون C به‌عنوان قیمت فروش', 'ستون D به‌عنوان نام کالا', 'ستون F به‌عنوان لینک محصول']);
  await setColumn(page, 'D', 'نام کالا');
  await setColumn(page, 'C', 'قیمت فروش');
  assert.equal(await page.locator('#importConfirm').isDisabled(), false);
  shown = await previewShown(page);
  assert.deepEqual(shown.counts, ['کالای جدید ۴', 'به‌روزرسانی ۰', 'بدون تغییر ۰', 'رد‌شده ۰']);
  const messages = await confirmImport(opened);
  assert.equal(messages[0], summary(4, 0, 0));
  assert.deepEqual((await pageReadAll(page)).map((p) => [p.name, p.price, p.category, p.status]), [
    ['پیچ ۱۰ سانتی', 125000, 'بدون دسته‌بندی', 'موجود'], ['مهره ۸', 98000, 'بدون دسته‌بندی', 'موجود'],
    ['دریل شارژی', 4500000, 'بدون دسته‌بندی', 'موجود'], ['واشر فلزی', 30000, 'بدون دسته‌بندی', 'موجود'],
  ]);
  assert.deepEqual(page.errors, []);
  await opened.context.close();
});

test('EAN-13 codes under an unknown title are offered as the barcode; the editor shows it and the labels print it before the SKU', async () => {
  const opened = await openStored(env, { products: [] });
  const { page } = opened;
  assert.equal(await choose(opened, fixture('openpyxl-barcodes.xlsx'), 'codes.xlsx'), null);
  const shown = await previewShown(page);
  assert.deepEqual(shown.columns.map(([, field]) => field), ['نادیده گرفتن', 'نام کالا', 'قیمت فروش', 'نادیده گرفتن']);
  // The row number «ردیف» is offered as nothing; the codes as the barcode.
  assert.deepEqual(await page.locator('.import-likely').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))),
    ['ستون D به‌عنوان بارکد']);
  await page.getByRole('button', { name: 'ستون D به‌عنوان بارکد', exact: true }).click();
  const taken = await previewShown(page);
  assert.deepEqual(taken.head, ['ردیف', 'کار', 'کد کالا', 'بارکد', 'نام کالا', 'دسته‌بندی', 'قیمت فروش', 'وضعیت']);
  assert.deepEqual(taken.rows[0].slice(2, 5), ['', '6260000000101', 'کالای 1']);
  assert.equal((await confirmImport(opened))[0], summary(5, 0, 0));
  const stored = await pageReadAll(page);
  assert.deepEqual(stored.map((p) => p.barcode), ['6260000000101', '6260000000118', '6260000000125', '6260000000132', '6260000000149']);

  // The editor shows the barcode and keeps what is typed in it: an EAN-8
  // code, and a product's SKU under its barcode.
  await productRow(page, 'کالای 2').getByRole('button', { name: 'ویرایش' }).click();
  const barcodeField = page.getByRole('textbox', { name: 'بارکد', exact: true });
  assert.equal(await barcodeField.inputValue(), '6260000000118');
  await barcodeField.fill('96385074');
  await page.fill('#eSku', 'ab-12');
  await saveAndClose(page);
  const edited = (await pageReadAll(page)).find((p) => p.name === 'کالای 2');
  assert.deepEqual([edited.barcode, edited.sku], ['96385074', 'ab-12']);

  await openLabelsWindow(page);
  const popup = await openLabelsPrint(page);
  const { symbols } = await decodedSymbols(popup);
  assert.deepEqual(symbols.sort(), ['EAN-13:6260000000101', 'EAN-13:6260000000125', 'EAN-13:6260000000132', 'EAN-13:6260000000149',
    'EAN-8:96385074']);
  assert.deepEqual(page.errors, []);
  await opened.context.close();
});

test('a CSV in the old Windows code page names its encoding; another can be chosen, and one that reads nothing says so', async () => {
  const opened = await openStored(env, { products: [] });
  const { page } = opened;
  assert.equal(await choose(opened, fixture('cp1256-products.csv'), 'old.csv'), null);
  assert.equal(await page.isVisible('#importEncoding'), true);
  const encoding = page.getByRole('combobox', { name: 'رمزگذاری متن فایل', exact: true });
  assert.equal(await encoding.inputValue(), 'windows-1256');
  assert.equal(await page.textContent('#importEncodingNote'),
    'این فایل CSV با UTF-8 نوشته نشده است و با رمزگذاری «Windows-1256 (عربی و فارسی ویندوز)» خوانده شد؛ اگر متن‌ها درست دیده نمی‌شوند، رمزگذاری دیگری انتخاب کنید.');
  assert.deepEqual((await previewShown(page)).rows.map((r) => r[3]), ['پيچ 10 سانتي', 'کليد تک‌پل']);
  // Read as Latin text the titles are lost: the sheet is one to name by hand.
  await encoding.selectOption('windows-1252');
  await page.waitForFunction(() => /Windows-1252/.test(document.getElementById('importEncodingNote').textContent));
  assert.equal(await page.textContent('#importEncodingNote'), 'خوانده‌شده با رمزگذاری «Windows-1252 (لاتین)».');
  assert.match(await page.textContent('#importAlert'), /^عنوان ستون‌های این شیت شناخته نشد/);
  assert.equal(await page.locator('#importConfirm').isDisabled(), true);
  // Read as UTF-16 nothing is left: said, and the file stays as it was read.
  await encoding.selectOption('utf-16le');
  await page.waitForFunction(() => /خوانده نشد/.test(document.getElementById('importEncodingNote').textContent));
  assert.equal(await page.textContent('#importEncodingNote'), 'با این رمزگذاری خوانده نشد: فایل اکسل داده قابل ورود ندارد.');
  assert.equal(await encoding.inputValue(), 'windows-1252');
  await encoding.selectOption('windows-1256');
  await page.waitForFunction(() => /Windows-1256/.test(document.getElementById('importEncodingNote').textContent));
  assert.deepEqual((await previewShown(page)).rows.map((r) => r[3]), ['پيچ 10 سانتي', 'کليد تک‌پل']);
  assert.equal((await confirmImport(opened))[0], summary(2, 0, 0));
  assert.deepEqual((await pageReadAll(page)).map((p) => [p.name, p.sku, p.price]), [['پيچ 10 سانتي', 'P-1', 125000], ['کليد تک‌پل', 'P-2', 90000]]);
  // An xlsx has no encoding to choose.
  assert.equal(await choose(opened, fixture('openpyxl-barcodes.xlsx'), 'codes.xlsx'), null);
  assert.equal(await page.isVisible('#importEncoding'), false);
  assert.deepEqual(page.errors, []);
  await opened.context.close();
});

// Words of the page's own sentences that are written in Latin letters.
const LATIN_ALLOWED = new Set(['Excel', 'LibreOffice', 'CSV', 'xlsx', 'xls', 'xlsb', 'ods', 'csv', 'XFD', 'UTF', 'Windows', 'ISO', 'LE', 'BE']);

test('every import fixture opens the preview or is refused in Persian: no page error, no English sentence', async () => {
  const dir = path.join(__dirname, '..', 'fixtures', 'import');
  const files = fs.readdirSync(dir).filter((name) => /\.(xlsx|ods|fods|csv|xls|txt|json)$/.test(name)).sort();
  const opened = await openStored(env, { products: [] });
  const { page } = opened;
  const english = (text, what) => {
    const words = (text.match(/[A-Za-z]{3,}/g) || []).filter((w) => !LATIN_ALLOWED.has(w));
    return words.length ? [what, words] : null;
  };
  const found = [];
  for (const name of files) {
    const refused = await choose(opened, fixture(name), 'list');
    if (refused) {
      found.push(english(refused.join(' '), name));
      continue;
    }
    // What the page says of the file, not the file's own words.
    const said = await page.evaluate(() => [
      document.getElementById('importAlert').textContent, document.getElementById('importConfirmWhy').textContent,
      ...[...document.querySelectorAll('#importProblems li.import-file-problem, .import-unit-why, .import-likely-line')].map((e) => e.textContent),
    ].join(' '));
    found.push(english(said, name));
    await page.getByRole('button', { name: 'انصراف', exact: true }).click();
  }
  assert.deepEqual(found.filter(Boolean), []);
  assert.ok(files.length >= 35, String(files.length));
  assert.deepEqual(page.errors, []);
  await opened.context.close();
});
