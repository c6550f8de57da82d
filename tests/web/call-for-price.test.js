// «تماس بگیرید» as a third availability state: every output shows the words
// where the price would be and never the stale price it still stores; the
// import reads it and its variants, and lists the status words it does not
// know with their rows for the user to say what they mean.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const ExcelJS = require('exceljs');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const { product, openSeeded, storedProducts } = require('./data-helpers');
const { downloadFrom, openFile, readCatalogue } = require('./publish-helpers');
const { openLabelsWindow, openLabelsPrint } = require('./labels-helpers');
const { openWith, excelJsXlsx } = require('./sheets-helpers');
const { choose, confirmImport } = require('./import-helpers');

const env = usePage();
const CALL = 'تماس بگیرید';
// The stale price the product still carries, in Persian digits as outputs write it.
const STALE = '۵٬۴۳۲٬۱۰۰';

const SHOP = [
  product(1, { sku: 'A1', name: 'گوشی موجود', category: 'موبایل', price: 1000000 }),
  product(2, { sku: 'C2', name: 'گوشی استعلامی', category: 'موبایل', price: 5432100, discountPrice: 5000000, status: CALL, stock: 0 }),
  product(3, { sku: 'U3', name: 'گوشی تمام‌شده', category: 'موبایل', price: 2000000, status: 'ناموجود', stock: 0 }),
];

test('«تماس بگیرید» where the price would be: list, workbook, catalogue, print, labels, images and package; never the stale price', async () => {
  const { context, page } = await openSeeded(env, { products: SHOP, categories: ['موبایل'] });
  const row = page.locator('#rows tr.product-row', { hasText: 'گوشی استعلامی' });
  assert.equal(await row.locator('td.price').textContent(), CALL);
  assert.equal(await row.locator('.badge').getAttribute('class'), 'badge call');
  assert.equal(await page.textContent('#unavailable'), '۱', 'it is not counted unavailable');

  // The workbook, read back by ExcelJS.
  const xlsx = await downloadFrom(page, ['خروجی Excel', 'ساخت فایل Excel']);
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(xlsx.bytes);
  const sheet = wb.worksheets[0];
  const values = [];
  sheet.eachRow((r) => values.push(r.values.slice(1)));
  const called = values.find((v) => v[3] === 'گوشی استعلامی');
  assert.equal(called[6], CALL);
  assert.equal(values.find((v) => v[3] === 'گوشی موجود')[6], 1000000);
  assert.ok(!values.flat().includes(5432100), 'no stale price in the workbook');

  // The catalogue, by its DOM.
  const catalogue = await downloadFrom(page, 'کاتالوگ HTML');
  const opened = await openFile(context, catalogue.file);
  const shown = await readCatalogue(opened);
  const item = shown.rows.find((r) => r.name === 'گوشی استعلامی');
  assert.deepEqual([item.prices, item.status, item.badge], [[CALL], CALL, 'badge ok']);
  assert.ok(!catalogue.bytes.toString().includes(STALE));
  assert.deepEqual(await opened.$$eval('#fst option', (os) => os.map((o) => o.value)), ['', 'موجود', 'ناموجود', CALL]);
  await opened.selectOption('#fst', CALL);
  assert.deepEqual(await opened.$$eval('.table tr.item', (trs) => trs.filter((tr) => tr.style.display !== 'none').map((tr) => tr.dataset.status)), [CALL]);

  // The print-out.
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: 'چاپ / PDF', exact: true }).click()]);
  await popup.waitForLoadState();
  const printed = await readCatalogue(popup);
  assert.deepEqual(printed.rows.find((r) => r.name === 'گوشی استعلامی').prices, [CALL]);
  assert.ok(!(await popup.content()).includes(STALE));
  await popup.close();

  // The labels, by their text.
  await openLabelsWindow(page);
  const labels = await openLabelsPrint(page);
  const labelText = await labels.$eval('.price-label[data-id="2"]', (el) => el.textContent);
  assert.match(labelText, new RegExp(CALL));
  assert.ok(!labelText.includes(STALE) && !labelText.includes('۵٬۰۰۰٬۰۰۰'), labelText);
  await labels.close();
  await page.keyboard.press('Escape');

  // The price-list images, by the texts they are drawn from.
  await page.locator('.subtoolbar').getByRole('button', { name: 'تصویر لیست قیمت', exact: true }).click();
  await page.waitForFunction(() => !document.getElementById('imagesDownload').disabled, null, { timeout: 30000 });
  const layout = await page.evaluate(() => window.__tovrelin.images.shownLayout());
  const drawn = layout.pages.flatMap((pg) => pg.items).find((it) => it.id === 2);
  assert.equal(drawn.price.text, CALL);
  assert.equal(drawn.unavailable, false);
  await page.keyboard.press('Escape');

  // The package's catalogue.
  const pack = await downloadFrom(page, ['ساخت بسته خروجی', 'برای خودم / رایانه دیگر']);
  const zip = await JSZip.loadAsync(pack.bytes);
  const html = await zip.file('catalog-1.html').async('string');
  assert.match(html, new RegExp('<div class="call-price"><b>' + CALL + '</b></div>'));
  assert.ok(!html.includes(STALE));
});

test('the import reads «تماس بگیرید» and its variants; an unknown status word is listed with its rows and stored as the user says', async () => {
  const opened = await openWith(env, { products: [product(1, { sku: 'Z', name: 'ز', category: 'ک', price: 10, status: 'ناموجود', stock: 0 })], categories: ['ک'] });
  const rows = [['نام کالا', 'کد کالا', 'قیمت فروش', 'وضعیت'],
    ['الف', 'A', 100, 'تماس بگیرید'], ['ب', 'B', 100, 'استعلام قیمت'], ['ج', 'C', 100, 'Call'], ['د', 'D', 100, 'تماس'],
    ['ه', 'E', 100, 'سفارشی'], ['و', 'F', 100, 'سفارشی'], ['ح', 'H', 100, 'پیش‌فروش'], ['ز', 'Z', 100, 'پیش‌فروش']];
  assert.equal(await choose(opened, await excelJsXlsx(rows)), null);
  const { page } = opened;
  const listed = await page.$$eval('#importStatusWordList .import-status-word label', (ls) => ls.map((l) => l.textContent));
  assert.deepEqual(listed, ['«سفارشی» (۲ ردیف)', '«پیش‌فروش» (۲ ردیف)']);
  await page.getByLabel('«سفارشی» (۲ ردیف)').selectOption('ناموجود');
  // Still listed once it has a state, so it can be changed again.
  assert.equal(await page.locator('#importStatusWordList select').count(), 2);
  assert.match(await page.textContent('#importProblems'), /وضعیت «پیش‌فروش» شناخته نشد/);
  assert.doesNotMatch(await page.textContent('#importProblems'), /سفارشی/);
  await confirmImport(opened);
  const stored = Object.fromEntries((await storedProducts(page)).map((p) => [p.name, p.status]));
  assert.deepEqual(stored, { 'الف': CALL, 'ب': CALL, 'ج': CALL, 'د': CALL, 'ه': 'ناموجود', 'و': 'ناموجود', 'ح': 'موجود', 'ز': 'ناموجود' });
});
