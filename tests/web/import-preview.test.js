'use strict';

// The import's preview window driven as a person does: what it shows, the
// column choices, cancelling; files told apart by content; hostile files
// refused; and writes that fail under a full storage quota.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const ExcelJS = require('exceljs');
const { usePage, newTestContext } = require('./harness');
const { openWith: openStored, watchDialogs, downloadFrom, excelJsXlsx } = require('./sheets-helpers');
const { twoPriceProduct, seedThroughPage, loadReady, pageReadAll, withoutKeys } = require('./data-helpers');
const { sheetPackage, zipBomb } = require('./hostile-files');
const { descriptionArea } = require('./list-helpers');
const {
  FAILED, summary, report, fa, AV, UN, choose, confirmImport, importFile, previewShown, setColumn,
} = require('./import-helpers');

const env = usePage();
const openWith = (records) => openStored(env, { products: records });
const fixture = (name) => fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'import', name));
const QUOTA_FULL = 'فضای ذخیره‌سازی مرورگر پر است.';
const NO_SAFETY_COPY = 'نسخه ایمنی ساخته نشد: ' + QUOTA_FULL + '\nبدون نسخه ایمنی ادامه می‌دهید؟';
// The dialogs seen, but the question whether to go on without a safety copy
// (asked only when the copy found no room).
const withoutCopyQuestion = (seen) => seen.filter((m) => m !== NO_SAFETY_COPY);

const SHOP = [
  twoPriceProduct(1, { sku: 'P-1', name: 'هدفون', price: 1000000, category: 'صوتی' }),
  twoPriceProduct(2, { sku: 'P-2', name: 'شارژر', price: 450000, category: 'برق' }),
  twoPriceProduct(3, { sku: 'P-3', name: 'کابل', price: 90000, status: UN, stock: 0, category: 'برق' }),
];

// Another shop's layout: a row number, code, name, price in toman, stock.
function shopRows() {
  const rows = [['ردیف', 'کد محصول', 'نام محصول', 'قیمت (تومان)', 'موجودی']];
  rows.push([1, 'P-1', 'هدفون', '120,000', 3]); // price 1,000,000 -> 1,200,000 rial
  rows.push([2, 'P-2', 'شارژر', '۴۵٬۰۰۰', 0]); // same price, now out of stock
  rows.push([3, 'P-3', 'کابل', '۱۲۵ هزار', 5]); // price unreadable, back in stock
  rows.push([4, '', '', '10,000', 1]); // no name
  for (let i = 5; i <= 25; i++) rows.push([i, 'N-' + i, 'کالای ' + i, String(i * 1000), 2]);
  return rows;
}

test('the preview: columns, counts, problems by row, the first 20 rows with old and new prices; انصراف writes nothing', async () => {
  const opened = await openWith(SHOP);
  const { page } = opened;
  const file = await excelJsXlsx(shopRows());
  assert.equal(await choose(opened, file, 'فهرست.xlsx'), null);
  assert.equal(await page.locator('#importPreview h2').textContent(), 'پیش‌نمایش ورود از Excel');
  let shown = await previewShown(page);
  assert.deepEqual(shown.columns, [
    ['ستون A «ردیف»', 'نادیده گرفتن'], ['ستون B «کد محصول»', 'کد کالا'], ['ستون C «نام محصول»', 'نام کالا'],
    ['ستون D «قیمت (تومان)»', 'قیمت فروش'], ['ستون E «موجودی»', 'موجودی (تعداد)'],
  ]);
  assert.equal(await page.inputValue('select.import-unit[aria-label="واحد ستون D"]'), 'toman');
  assert.deepEqual(shown.counts, ['کالای جدید ۲۱', 'به‌روزرسانی ۳', 'بدون تغییر ۰', 'رد‌شده ۱']);
  assert.deepEqual(shown.problems, [
    'ردیف ۴: قیمت «۱۲۵ هزار» خوانده نشد؛ قیمت قبلی می‌ماند',
    'ردیف ۵: نام کالا خالی است؛ این ردیف وارد نمی‌شود',
  ]);
  assert.deepEqual(shown.head, ['ردیف', 'کار', 'کد کالا', 'نام کالا', 'دسته‌بندی', 'قیمت فروش', 'وضعیت']);
  assert.equal(shown.rows.length, 20);
  assert.deepEqual(shown.rows.slice(0, 5), [
    ['۲', 'به‌روزرسانی', 'P-1', 'هدفون', 'صوتی', '۱٬۰۰۰٬۰۰۰ ← ۱٬۲۰۰٬۰۰۰', AV],
    ['۳', 'به‌روزرسانی', 'P-2', 'شارژر', 'برق', '۴۵۰٬۰۰۰', UN],
    ['۴', 'به‌روزرسانی', 'P-3', 'کابل', 'برق', '۹۰٬۰۰۰', AV],
    ['۵', 'وارد نمی‌شود', '', '', '', '', ''],
    ['۶', 'جدید', 'N-5', 'کالای 5', 'بدون دسته‌بندی', '۵۰٬۰۰۰', AV],
  ]);

  // The price column ignored: the counts and rows follow at once.
  await setColumn(page, 'D', 'نادیده گرفتن');
  shown = await previewShown(page);
  assert.deepEqual(shown.counts, ['کالای جدید ۲۱', 'به‌روزرسانی ۲', 'بدون تغییر ۱', 'رد‌شده ۱']);
  // With no price column left, the file's problem comes first.
  assert.deepEqual(shown.problems, [
    'در این فایل ستونی برای قیمت نیست؛ قیمتی وارد نمی‌شود، کالاهای جدید بدون قیمت ثبت می‌شوند و قیمت کالاهای موجود تغییر نمی‌کند.',
    'ردیف ۵: نام کالا خالی است؛ این ردیف وارد نمی‌شود',
  ]);
  assert.deepEqual(shown.head, ['ردیف', 'کار', 'کد کالا', 'نام کالا', 'دسته‌بندی', 'وضعیت']);
  // Taken as the discount price, in rial; the code column feeds the name.
  await setColumn(page, 'D', 'قیمت تخفیف‌دار');
  await page.selectOption('select.import-unit[aria-label="واحد ستون D"]', 'rial');
  await setColumn(page, 'B', 'نام کالا');
  shown = await previewShown(page);
  assert.deepEqual(shown.columns.map(([, field]) => field), ['نادیده گرفتن', 'نام کالا', 'نادیده گرفتن', 'قیمت تخفیف‌دار', 'موجودی (تعداد)']);
  assert.deepEqual(shown.rows[0], ['۲', 'جدید', '', 'P-1', 'بدون دسته‌بندی', '۱۲۰٬۰۰۰', AV]);

  await page.getByRole('button', { name: 'انصراف', exact: true }).click();
  assert.equal(await page.$('#importPreview.show'), null);
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(opened.dialogs.seen, [], 'no summary, no report');
  assert.deepEqual(withoutKeys(await pageReadAll(page)), SHOP);
  assert.equal(await page.textContent('#count'), '۳');

  // Chosen again, the file starts from the recognised columns; now it is imported.
  assert.equal(await choose(opened, file, 'فهرست.xlsx'), null);
  assert.deepEqual((await previewShown(page)).counts, ['کالای جدید ۲۱', 'به‌روزرسانی ۳', 'بدون تغییر ۰', 'رد‌شده ۱']);
  assert.deepEqual(await confirmImport(opened), [summary(21, 3, 1), report(21, 1, 2)]);
  assert.equal(await page.$('#importPreview.show'), null);
  const got = await pageReadAll(page);
  assert.deepEqual(got.slice(0, 3).map((p) => [p.price, p.status, p.previousPrice]),
    [[1200000, AV, 1000000], [450000, UN, undefined], [90000, AV, undefined]]);
  assert.deepEqual([got.length, got[3].name, got[3].price], [24, 'کالای 5', 50000]);
  assert.equal(await page.textContent('#count'), '۲۴');
  assert.deepEqual(page.errors, []);
  await opened.context.close();
});

test('the file decides, not its name: ods, csv in three encodings and separators, whatever they are called', async () => {
  const opened = await openWith([]);
  const files = [
    ['lo-products.ods', 'products.xlsx'],
    ['lo-products-semicolon.csv', 'products.xlsx'],
    ['lo-products-utf16-tab.csv', 'products.ods'],
    ['template-filled.csv', 'template.xls'],
  ];
  for (const [fixtureName, name] of files) {
    assert.equal(await choose(opened, fixture(fixtureName), name), null, fixtureName);
    assert.match((await previewShown(opened.page)).counts[0], /^کالای جدید [۱-۹]/, fixtureName);
    await opened.page.getByRole('button', { name: 'انصراف', exact: true }).click();
  }
  assert.deepEqual(await pageReadAll(opened.page), []);
  // The three lists of one shop read alike; only the ods has links.
  assert.deepEqual(await importFile(opened, fixture('lo-products-utf16-tab.csv'), 'a.txt'), [summary(3, 0, 0), report(3, 0, 0)]);
  assert.deepEqual(await importFile(opened, fixture('lo-products-semicolon.csv'), 'b.xlsx'), [summary(0, 0, 0), report(0, 0, 0)]);
  assert.deepEqual(await importFile(opened, fixture('lo-products.ods'), 'c.csv'), [summary(0, 2, 0), report(0, 0, 0)]);
  assert.deepEqual((await pageReadAll(opened.page)).map((p) => p.url),
    ['https://shop.example.ir/p/flash', 'https://www.shop.example.ir/p/ram', undefined]);
  await opened.context.close();
});

test('the xlsx template: right to left, a frozen header, a grey example row that the import skips', async () => {
  const opened = await openWith([]);
  const { page } = opened;
  const { name, buf } = await downloadFrom(page, 'قالب ورود Excel (xlsx)');
  assert.equal(name, 'قالب-ورود-کالا.xlsx');
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(buf);
  const ws = wb.worksheets[0];
  const view = ws.views[0];
  assert.deepEqual([view.rightToLeft, view.state, view.ySplit, view.topLeftCell], [true, 'frozen', 1, 'A2']);
  assert.deepEqual(ws.getRow(1).values.slice(1), ['نام کالا', 'کد کالا', 'توضیحات', 'دسته‌بندی', 'قیمت فروش (ریال)',
    'قیمت تخفیف‌دار (ریال)', 'قیمت خرید (ریال)', 'قیمت همکاری (ریال)', 'قیمت مصرف‌کننده (ریال)', 'وضعیت', 'لینک محصول']);
  assert.equal(ws.getCell('B2').value, 'نمونه');
  for (let c = 1; c <= 11; c++) assert.equal(ws.getRow(2).getCell(c).font.color.argb, 'FF808080', `example cell ${c} is grey`);
  assert.equal(ws.rowCount, 2);

  // Imported as downloaded: the example row is said and skipped.
  assert.equal(await choose(opened, buf, name), null);
  assert.deepEqual((await previewShown(page)).problems, ['ردیف ۲: ردیف نمونه قالب است؛ این ردیف وارد نمی‌شود']);
  assert.deepEqual(await confirmImport(opened), [summary(0, 0, 1), report(0, 0, 0)]);
  // Filled in below the example, in a spreadsheet program: the rows import.
  ws.addRow(['آچار', 'A-1', '', 'ابزار', 250000, '', '', '', '', 'ندارد', 'www.shop.example.ir/a']);
  const filled = Buffer.from(await wb.xlsx.writeBuffer());
  assert.deepEqual(await importFile(opened, filled, name), [summary(1, 0, 1), report(1, 0, 0)]);
  const [p] = await pageReadAll(page);
  assert.deepEqual([p.name, p.sku, p.category, p.price, p.status, p.url], ['آچار', 'A-1', 'ابزار', 250000, UN, 'https://www.shop.example.ir/a']);
  await opened.context.close();
});

// The unit line under each price column's selector.
const unitLines = (page) => page.$$eval('.import-unit-why', (lines) => lines.map((l) => l.textContent));

test('a toman shop: the template names toman, 250,000 typed in it is ۲۵۰٬۰۰۰ تومان, and a title without a unit is read in toman', async () => {
  const opened = await openStored(env, { products: [], settings: { currency: 'toman' } });
  const { page } = opened;
  const { name, buf } = await downloadFrom(page, 'قالب ورود Excel (xlsx)');
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(buf);
  const ws = wb.worksheets[0];
  assert.equal(ws.getCell('E1').value, 'قیمت فروش (تومان)');
  ws.addRow(['آچار', 'A-1', '', 'ابزار', 250000, '', '', '', '', 'موجود', '']);
  assert.equal(await choose(opened, Buffer.from(await wb.xlsx.writeBuffer()), name), null);
  const shown = await previewShown(page);
  assert.equal(shown.rows[1][shown.head.indexOf('قیمت فروش')], '۲۵۰٬۰۰۰');
  assert.match(await page.textContent('#importRowsTitle'), /قیمت‌ها به تومان/);
  assert.equal((await unitLines(page))[0], 'واحد از عنوان ستون: تومان');
  await confirmImport(opened);
  const [p] = await pageReadAll(page);
  assert.equal(p.price, 2500000, 'kept in rial');
  assert.match(await page.locator('#rows').textContent(), /۲۵۰٬۰۰۰/);

  // A title without a unit: the shop's unit, said so; the selector changes it at once.
  assert.equal(await choose(opened, await excelJsXlsx([['نام کالا', 'قیمت فروش'], ['پیچ', 250000]]), 'b.xlsx'), null);
  assert.deepEqual(await unitLines(page), ['عنوان ستون واحدی ندارد؛ واحد فروشگاه (تومان) در نظر گرفته شد']);
  const salePrice = async () => {
    const again = await previewShown(page);
    return again.rows[0][again.head.indexOf('قیمت فروش')];
  };
  assert.equal(await salePrice(), '۲۵۰٬۰۰۰');
  await page.selectOption('select.import-unit[aria-label="واحد ستون B"]', { label: 'ریال' });
  assert.deepEqual(await unitLines(page), ['واحد انتخاب‌شده: ریال']);
  assert.equal(await salePrice(), '۲۵٬۰۰۰');
  await page.getByRole('button', { name: 'انصراف', exact: true }).click();
  await opened.context.close();
});

test('workbooks as shops make them: a two-row merged header, and names and prices on two sheets', async () => {
  const opened = await openStored(env, { products: [], settings: { currency: 'toman' } });
  const { page } = opened;
  assert.equal(await choose(opened, fixture('lo-two-row-header.xlsx'), 'two-rows.xlsx'), null);
  let shown = await previewShown(page);
  assert.deepEqual(shown.columns.map(([, field]) => field), ['نام کالا', 'کد کالا', 'قیمت فروش', 'قیمت همکاری', 'وضعیت']);
  assert.match(await page.textContent('#importSource'), /عنوان ستون‌ها در ردیف‌های ۱ و ۲/);
  assert.deepEqual(shown.problems, []);
  assert.equal(await page.isVisible('#importSheets'), false, 'one sheet: no choice');
  await confirmImport(opened);
  const stored = await pageReadAll(page);
  assert.deepEqual(stored.map((p) => [p.name, p.price, p.wholesalePrice, p.status]), [
    ['پیچ ۱۰ سانتی', 2500000, 2400000, AV], ['مهره ۸', 120000, 110000, UN], ['واشر فلزی', 30000, 28000, AV],
  ]);

  assert.equal(await choose(opened, fixture('lo-two-sheets.xlsx'), 'two-sheets.xlsx'), null);
  shown = await previewShown(page);
  assert.match(shown.problems[0], /^نام کالاها در شیت «کالاها» است و قیمت‌ها در شیت «قیمت‌ها»/);
  assert.equal(await page.isVisible('#importSheets'), true);
  const sheetSelect = page.getByRole('combobox', { name: 'شیت', exact: true });
  assert.deepEqual(await sheetSelect.locator('option').allTextContents(), ['کالاها (۴ ردیف)', 'قیمت‌ها (۴ ردیف)']);
  // The prices sheet chosen: its columns are offered, to be mapped by hand.
  await sheetSelect.selectOption({ label: 'قیمت‌ها (۴ ردیف)' });
  assert.match(await page.textContent('#importSource'), /شیت «قیمت‌ها»/);
  shown = await previewShown(page);
  assert.deepEqual(shown.columns.map(([head]) => head), ['ستون A «کد کالا»', 'ستون B «قیمت فروش»', 'ستون C «وضعیت»']);
  await page.getByRole('button', { name: 'انصراف', exact: true }).click();
  await opened.context.close();
});

test('hostile files: refused with a Persian sentence, the store untouched', async () => {
  const opened = await openWith(SHOP);
  const saveAsXlsx = 'آن را در Excel یا LibreOffice با قالب xlsx ذخیره کنید و دوباره وارد کنید.';
  const cases = [
    ['a cell at column ZZZZZZ', await sheetPackage('<worksheet><sheetData><row r="1"><c r="ZZZZZZ1"><v>1</v></c></row></sheetData></worksheet>'),
      'در این فایل خانه‌ای بیرون از آخرین ستون Excel (XFD) هست و فایل خوانده نشد. ' + saveAsXlsx],
    ['20,000 unclosed <c>', await sheetPackage('<worksheet><sheetData><row r="1">' + '<c r="A1">'.repeat(20000)),
      'فایل اکسل داده قابل ورود ندارد.'],
    ['20,000 unclosed <row>', await sheetPackage('<worksheet><sheetData>' + '<row><c r="A1" t="inlineStr"><is><t>x'.repeat(20000)),
      'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.'],
    ['a part declaring more than 200 MB', await zipBomb(220 * 1024 * 1024, { honest: true }),
      'این فایل پس از باز شدن بیش از ۲۰۰ مگابایت است و خوانده نشد. فهرست کالا را در چند فایل کوچک‌تر وارد کنید.'],
    ['a part declaring 1 KB and inflating to 220 MB', await zipBomb(220 * 1024 * 1024),
      'این فایل خراب است یا کامل ذخیره نشده است. ' + saveAsXlsx],
  ];
  for (const [what, buf, message] of cases) {
    // How soon each is refused is a benchmark's figure (bench/xlsx.js); here only the outcome counts.
    assert.deepEqual(await importFile(opened, buf, 'x.xlsx', 180000), [FAILED + message], what);
    assert.deepEqual(withoutKeys(await pageReadAll(opened.page)), SHOP, what);
  }
  assert.equal(await opened.page.textContent('#count'), '۳');
  assert.deepEqual(opened.page.errors, []);
  await opened.context.close();
});

test('a cell longer than 32,767 characters is cut there, and the preview says so', async () => {
  const opened = await openWith([]);
  const long = 'ب'.repeat(50000);
  const buf = await sheetPackage('<worksheet><sheetData>'
    + '<row r="1"><c r="A1" t="inlineStr"><is><t>نام کالا</t></is></c><c r="B1" t="inlineStr"><is><t>توضیحات</t></is></c></row>'
    + `<row r="2"><c r="A2" t="inlineStr"><is><t>بلند</t></is></c><c r="B2" t="inlineStr"><is><t>${long}</t></is></c></row>`
    + '</sheetData></worksheet>');
  assert.equal(await choose(opened, buf, 'x.xlsx'), null);
  assert.deepEqual((await previewShown(opened.page)).problems, [
    'در این فایل ستونی برای قیمت نیست؛ قیمتی وارد نمی‌شود، کالاهای جدید بدون قیمت ثبت می‌شوند و قیمت کالاهای موجود تغییر نمی‌کند.',
    'در این فایل ستونی برای وضعیت نیست؛ کالاهای جدید «موجود» ثبت می‌شوند و وضعیت کالاهای موجود تغییر نمی‌کند.',
    'ردیف ۲: متن ستون «توضیحات» بلندتر از ۳۲٬۷۶۷ نویسه بود و کوتاه شد',
  ]);
  assert.deepEqual(await confirmImport(opened), [summary(1, 0, 0), report(1, 0, 0)]);
  const [p] = await pageReadAll(opened.page);
  assert.equal(p.description, long.slice(0, 32767));
  await opened.context.close();
});

test('problems of many rows come 200 at a time, the rest one press away', async () => {
  const opened = await openWith([]);
  const { page } = opened;
  const rows = [['نام کالا', 'قیمت']];
  for (let i = 1; i <= 450; i++) rows.push(['کالای ' + i, 'x' + i]);
  assert.equal(await choose(opened, await excelJsXlsx(rows), 'x.xlsx'), null);
  const problem = (row) => `ردیف ${fa(row)}: قیمت «x${row - 1}» خوانده نشد؛ کالای جدید بدون قیمت ثبت می‌شود`;
  const more = page.locator('#importMoreProblems');
  const shownNow = async () => {
    const { problems } = await previewShown(page);
    return [problems.length, problems[problems.length - 1], await more.count() ? (await more.textContent()).trim() : null];
  };
  assert.equal(await page.textContent('#importProblemsTitle'), 'مشکلات فایل و ردیف‌ها (۴۵۱)');
  assert.deepEqual(await shownNow(), [201, problem(201), 'نمایش ۲۰۰ مشکل بعدی (۲۵۰ مشکل دیگر)']);
  await more.click();
  assert.deepEqual(await shownNow(), [401, problem(401), 'نمایش ۵۰ مشکل بعدی (۵۰ مشکل دیگر)']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'importMoreProblems');
  await more.press('Enter');
  assert.deepEqual(await shownNow(), [451, problem(451), null]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'importProblems');
  // Every row is still imported, its problem said.
  assert.deepEqual(await confirmImport(opened), [summary(450, 0, 0), report(450, 0, 0)]);
  assert.deepEqual(page.errors, []);
  await opened.context.close();
});

// A page whose origin has 2 MB of storage, all but a few bytes taken by a
// database of random bytes, as on a full disk. The quota is set before the
// page first opens its storage (later it would not count). freeStorage()
// deletes the filler.
async function openWithFullStorage(records) {
  const context = await newTestContext(env.browser, { acceptDownloads: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(env.url).origin, quotaSize: 2 * 1024 * 1024 });
  await loadReady(page, env);
  const opened = { context, page, dialogs: watchDialogs(page) };
  await seedThroughPage(page, { products: records });
  // Two filler databases: a database made once the first is full (as the
  // safety copies' may be) finds the room a new database is given.
  await page.evaluate(async () => {
    for (const name of ['filler', 'filler-2']) {
      const db = await new Promise((resolve, reject) => {
        const req = indexedDB.open(name, 1);
        req.onupgradeneeded = () => req.result.createObjectStore('f');
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
      });
      const put = (key, value) => new Promise((resolve) => {
        const tx = db.transaction('f', 'readwrite');
        tx.objectStore('f').put(value, key);
        tx.oncomplete = () => resolve(true);
        tx.onabort = () => resolve(false);
      });
      let key = 0;
      // Random bytes: the store compresses anything else.
      for (const size of [262144, 16384, 1024, 64]) {
        for (;;) {
          const bytes = new Uint8Array(size);
          for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
          if (!(await put(key++, bytes))) break;
        }
      }
      db.close();
    }
  });
  opened.freeStorage = () => page.evaluate(() => Promise.all(['filler', 'filler-2'].map((name) => new Promise((resolve, reject) => {
    const req = indexedDB.deleteDatabase(name);
    req.onsuccess = resolve;
    req.onerror = () => reject(req.error);
  }))));
  return opened;
}

test('an import under a full storage quota: memory put back as stored, a Persian sentence, no change report', async () => {
  const two = [
    twoPriceProduct(1, { sku: 'K-1', name: 'یک', price: 10 }),
    twoPriceProduct(2, { sku: 'K-2', name: 'دو', price: 20 }),
  ];
  const opened = await openWithFullStorage(two);
  const rows = [['کد کالا', 'نام کالا', 'توضیحات', 'قیمت']];
  rows.push(['K-1', 'یک', 'تغییر', 15]);
  // Once room is made, the import's change set holds these texts again: 2 MB
  // must hold them twice.
  for (let i = 1; i < 1500; i++) rows.push(['N-' + i, 'کالای ' + i, 'توضیح '.repeat(4) + i, i * 100]);
  const file = await excelJsXlsx(rows);

  assert.equal(await choose(opened, file, 'big.xlsx'), null);
  assert.deepEqual((await previewShown(opened.page)).counts, ['کالای جدید ۱۴۹۹', 'به‌روزرسانی ۱', 'بدون تغییر ۰', 'رد‌شده ۰']);
  // The safety copy does not fit either: going on without one, the import's own write fails.
  // The safety copy of two products may still find the few bytes a full
  // origin keeps (the browser's bound is not exact); if it does not, going on
  // without one is asked. Either way the import's own write fails.
  assert.deepEqual(withoutCopyQuestion(await confirmImport(opened)), [FAILED + QUOTA_FULL]);
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(opened.dialogs.seen, [], 'no change report after a failed write');
  const inMemory = await opened.page.evaluate(() => JSON.parse(JSON.stringify(products)));
  assert.deepEqual(withoutKeys(inMemory), two);
  assert.deepEqual(withoutKeys(await pageReadAll(opened.page)), two);
  assert.equal(await opened.page.textContent('#count'), '۲');

  // With room made, the same file goes in whole.
  await opened.freeStorage();
  assert.deepEqual(await importFile(opened, file, 'big.xlsx'), [summary(1499, 1, 0), report(1499, 1, 0)]);
  assert.equal((await pageReadAll(opened.page)).length, 1501);
  assert.equal(await opened.page.textContent('#count'), '۱٬۵۰۱');
  await opened.context.close();
});

test('every other write under a full quota says so in Persian', async () => {
  const opened = await openWithFullStorage(SHOP);
  const { page } = opened;
  // The product editor.
  await page.locator('#listTools').getByRole('button', { name: '+ محصول جدید' }).click();
  await page.fill('#eName', 'تازه');
  await page.locator('#productModal').getByRole('button', { name: 'ذخیره', exact: true }).click();
  assert.deepEqual(await opened.dialogs.until(/^خطا در ذخیره کالا/), ['خطا در ذخیره کالا: ' + QUOTA_FULL]);
  // Closing the changed form asks first.
  await page.click('#eCancel');
  assert.deepEqual(await opened.dialogs.until(/^تغییرات ذخیره‌نشده/), ['تغییرات ذخیره‌نشده از بین می‌رود. بسته شود؟']);
  // A description typed in the list.
  await (await descriptionArea(page, 2)).fill('کوتاه');
  assert.deepEqual(await opened.dialogs.until(/^خطا در ذخیره توضیحات/), ['خطا در ذخیره توضیحات: ' + QUOTA_FULL]);
  // A backup restored.
  // Large enough that no slack of a full origin takes it.
  const restored = Array.from({ length: 200 }, (_, i) => twoPriceProduct(100 + i, { name: 'x' + i, description: 'د'.repeat(1000) }));
  await page.setInputFiles('#backupInput', { name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(restored)) });
  assert.deepEqual(withoutCopyQuestion(await opened.dialogs.until(/^خطا در بازیابی/)), ['تعداد 200 کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟', 'خطا در بازیابی: ' + QUOTA_FULL]);
  assert.deepEqual(withoutKeys(await pageReadAll(page)), SHOP);
  await opened.context.close();
});
