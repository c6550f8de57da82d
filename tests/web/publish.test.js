// The catalogue handed out three ways: the catalogue file, the print window
// (and a PDF made from it by Chromium), and the export package.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const { VERSION } = require('./version');
const {
  NO_CATEGORY, LAMP, SHOP, settingsRecord, toolbarButton, downloadFrom, openFile, readCatalogue, zipEntries,
  PACKAGE_FOR_SHOP, PACKAGE_FOR_CUSTOMER,
} = require('./publish-helpers');
const { seed, storedProducts, withoutKeys } = require('./data-helpers');

const env = usePage();

const PRINT = 'چاپ / PDF';
const PACKAGE = PACKAGE_FOR_SHOP;
const CATALOGUE = 'کاتالوگ HTML';
const OPENING = 'فایل catalog را با Chrome یا Edge باز کنید. جست‌وجو و لینک‌ها داخل کاتالوگ فعال هستند. برای چاپ PDF، داخل کاتالوگ دکمه چاپ را بزنید و Save as PDF را انتخاب کنید.';
const DEFAULT_ORDER = [`cat:${NO_CATEGORY}`, 'Zed Gamma', 'cat:برق', 'Cable Beta', 'cat:نور', 'Bulb Delta', 'Lamp Alpha'];
const sequence = (cat) => cat.rows.map((r) => (r.cat !== undefined ? `cat:${r.cat}` : r.name));

async function openPrintWindow(page) {
  const [popup] = await Promise.all([page.waitForEvent('popup'), toolbarButton(page, PRINT).click()]);
  // The window opens at once and is filled once the pictures are ready.
  await popup.waitForSelector('.table');
  await popup.waitForLoadState();
  return popup;
}

test('the catalogue file is named after the list number as stored', async () => {
  const { context, page } = await env.open();
  for (const [listNumber, name] of [[7, 'catalog-7.html'], [0, 'catalog-0.html'], [1, 'catalog-1.html']]) {
    await seed(page, { settings: settingsRecord({ listNumber }) });
    assert.equal((await downloadFrom(page, CATALOGUE)).name, name);
  }
  await context.close();
});

test('a list number with "/" or ".." (from a restored file) makes no folder: names keep its digits only', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP, settings: settingsRecord({ listNumber: '../../x/۱۲' }) });
  assert.equal((await downloadFrom(page, CATALOGUE)).name, 'catalog-12.html');
  const pack = await downloadFrom(page, PACKAGE);
  assert.equal(pack.name, 'tovrelin-package-12.zip');
  assert.deepEqual(zipEntries(pack.bytes).map((e) => e.name), ['catalog-12.html', 'backup.json', 'راهنما.txt']);
  await context.close();
});

test('the print window holds the print catalogue: no bar, no script, rows that do not fold', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  const popup = await openPrintWindow(page);
  const cat = await readCatalogue(popup);
  assert.deepEqual([cat.hasBar, cat.scripts, cat.fcat], [false, 0, null]);
  assert.deepEqual(sequence(cat), DEFAULT_ORDER);
  assert.equal(await popup.evaluate(() => document.querySelector('.table tbody tr:last-child a').href), 'https://shop.example/lamp');
  const row = popup.locator('tr.cat[data-cat="نور"]');
  assert.equal(await row.evaluate((r) => getComputedStyle(r).cursor), 'pointer');
  assert.equal(await row.locator('.cat-arrow').textContent(), '▼');
  await row.click();
  assert.equal(await row.getAttribute('class'), 'cat');
  assert.equal(await popup.locator('tr.item:visible').count(), 4);

  // With a search active only the matching products are printed.
  await page.fill('#q', 'cable');
  assert.deepEqual(sequence(await readCatalogue(await openPrintWindow(page))), ['cat:برق', 'Cable Beta']);
  await context.close();
});

test('the print window\'s own button «چاپ / ذخیره PDF»: focused, prints, and not printed; the page\'s note names it', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  const note = await page.textContent('.note');
  assert.ok(note.includes('«چاپ / ذخیره PDF»'), note);
  const popup = await openPrintWindow(page);
  const button = popup.getByRole('button', { name: 'چاپ / ذخیره PDF', exact: true });
  assert.equal(await button.count(), 1);
  assert.equal(await button.evaluate((b) => document.activeElement === b), true, 'Enter prints at once');
  await popup.evaluate(() => { window.printed = 0; window.print = () => { window.printed++; }; });
  await button.click();
  await popup.keyboard.press('Enter');
  assert.equal(await popup.evaluate(() => window.printed), 2);
  // What prints: the bar is gone, and the catalogue starts at the top.
  await popup.emulateMedia({ media: 'print' });
  assert.equal(await button.isVisible(), false);
  const printedTop = () => popup.evaluate(() => document.querySelector('.page').getBoundingClientRect().top);
  const withBar = await printedTop();
  await popup.evaluate(() => document.querySelector('.print-bar').remove());
  assert.equal(withBar, await printedTop(), 'the catalogue prints where it did without the bar');
  await context.close();
});

test('a refused pop-up shows the alert and opens nothing', async () => {
  const { context, page } = await env.open();
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  let popups = 0;
  context.on('page', () => { popups++; });
  await page.evaluate(() => { window.open = () => null; });
  await toolbarButton(page, PRINT).click();
  assert.deepEqual(dialogs, ['Pop-up مرورگر را فعال کنید.']);
  assert.equal(popups, 0);
  await context.close();
});

// Chromium's PDF of the print window: paper size and orientation from the
// catalogue's own print rules, content width, and live product links.
test('a PDF of the print window: A4 portrait at 198 mm, compact landscape at 287 mm, live links', async () => {
  const { context, page } = await env.open();
  const cases = [
    ['classic', 'portrait', 198], ['modern', 'portrait', 198], ['compact', 'landscape', 287],
  ];
  await seed(page, { products: SHOP });
  for (const [theme, orientation, widthMm] of cases) {
    await seed(page, { settings: settingsRecord({ theme }) });
    const popup = await openPrintWindow(page);
    await popup.emulateMedia({ media: 'print' });
    const widths = await popup.evaluate(() => ['html', 'body', '.page', '.table'].map((s) => document.querySelector(s).getBoundingClientRect().width));
    for (const w of widths) assert.ok(Math.abs(w - (widthMm * 96) / 25.4) < 1, `${theme}: ${widths} px for ${widthMm} mm`);
    const pdf = (await popup.pdf({ preferCSSPageSize: true, printBackground: true })).toString('latin1');
    const [, w, h] = pdf.match(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/).map(Number);
    const a4 = orientation === 'portrait' ? [595, 842] : [842, 595];
    assert.ok(Math.abs(w - a4[0]) < 2 && Math.abs(h - a4[1]) < 2, `${theme}: page ${w} x ${h}`);
    // Link annotations: only the lamp has a link, on its name and on its
    // picture (two columns, so two distinct left edges).
    const links = [...pdf.matchAll(/\/Rect\s*\[([\d.]+)[^\]]*\]\s*\/A\s*<<\s*\/Type\s*\/Action\s*\/S\s*\/URI\s*\/URI\s*\(([^)]*)\)/g)];
    assert.deepEqual([...new Set(links.map((m) => m[2]))], ['https://shop.example/lamp'], theme);
    assert.equal(new Set(links.map((m) => Math.round(Number(m[1])))).size, 2, `${theme}: name and picture`);
    await popup.close();
  }
  await context.close();
});

test('the export package: entries in order, DEFLATE, the catalogue file, every product in the backup, the guide', async () => {
  const { context, page } = await env.open();
  const settings = settingsRecord({ listNumber: 7, currency: 'toman', theme: 'modern', whatsapp: '0912', logoData: 'data:image/jpeg;base64,AAAA' });
  const adText = '  پیام پایانی \n';
  await seed(page, { products: SHOP, settings, adText, categories: ['ابزار'] });
  // A search and the output tick box narrow the catalogue, not the backup.
  await page.fill('#q', 'a');
  await page.setChecked('#onlyAvailableOutput', true);
  const file = await downloadFrom(page, CATALOGUE);
  const pack = await downloadFrom(page, PACKAGE);
  assert.equal(pack.name, 'tovrelin-package-7.zip');
  assert.deepEqual(zipEntries(pack.bytes), [
    { name: 'catalog-7.html', method: 8, utf8Flag: false },
    { name: 'backup.json', method: 8, utf8Flag: false },
    { name: 'راهنما.txt', method: 8, utf8Flag: true },
  ]);
  const zip = await JSZip.loadAsync(pack.bytes);
  const catalogue = await zip.file('catalog-7.html').async('string');
  assert.equal(catalogue, file.bytes.toString('utf8'));
  const opened = await readCatalogue(await openFile(context, file.file));
  assert.deepEqual(sequence(opened), [`cat:${NO_CATEGORY}`, 'Zed Gamma', 'cat:نور', 'Bulb Delta', 'Lamp Alpha']);

  const backupText = await zip.file('backup.json').async('string');
  const backup = JSON.parse(backupText);
  assert.equal(backupText, JSON.stringify(backup, null, 2));
  assert.deepEqual(Object.keys(backup), ['version', 'settings', 'categories', 'products', 'adText']);
  assert.equal(backup.version, VERSION);
  assert.deepEqual(backup.settings, settings);
  assert.deepEqual(Object.keys(backup.settings), Object.keys(settings));
  assert.deepEqual(backup.categories, ['ابزار', 'برق', 'نور']);
  // Every product, in id order, whole and in rial.
  assert.deepEqual(withoutKeys(backup.products), [...SHOP].sort((a, b) => a.id - b.id));
  assert.equal(backup.adText, adText);
  const guide = await zip.file('راهنما.txt').async('string');
  assert.match(guide, /^این بسته برای خود فروشگاه است/);
  assert.match(guide, /قیمت خرید و قیمت همکاری هم/);
  assert.ok(guide.endsWith('\n' + OPENING), guide);
  assert.ok(pack.bytes.length < Buffer.byteLength(catalogue) + Buffer.byteLength(backupText), 'compressed below its texts');
  await context.close();
});

test('an empty list packs an empty products array', async () => {
  const { context, page } = await env.open();
  const pack = await downloadFrom(page, PACKAGE);
  assert.equal(pack.name, 'tovrelin-package-1.zip');
  const backup = JSON.parse(await (await JSZip.loadAsync(pack.bytes)).file('backup.json').async('string'));
  assert.deepEqual([backup.products, backup.adText, backup.settings.listNumber], [[], '', 1]);
  await context.close();
});

test('while a package is compressed the button shows it and stays usable: a second press makes a second package', async () => {
  const { context, page } = await env.open();
  // Incompressible pictures make compression take a while.
  const noise = (seedValue) => {
    let x = seedValue;
    let s = '';
    const abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    for (let i = 0; i < 1_500_000; i++) { x = (x * 1103515245 + 12345) >>> 0; s += abc[x >>> 26]; }
    return 'data:image/jpeg;base64,' + s;
  };
  const heavy = Array.from({ length: 6 }, (_, i) => ({ ...LAMP, id: i + 1, name: `Heavy ${i}`, imageData: noise(i + 1) }));
  await seed(page, { products: heavy });
  await page.evaluate(() => {
    const button = document.getElementById('exportPackage');
    window.busyLog = [];
    new MutationObserver(() => window.busyLog.push([button.getAttribute('aria-busy'), button.classList.contains('busy'), button.disabled]))
      .observe(button, { attributes: true, attributeFilter: ['aria-busy'] });
  });
  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  // Each press answered in the window at once, so that the second comes
  // while the first package is made.
  for (let i = 0; i < 2; i++) {
    await page.evaluate(() => ['exportPackage', 'packageForShop'].forEach((id) => document.getElementById(id).click()));
  }
  await page.waitForFunction(() => window.busyLog.length === 4, null, { timeout: 60000 });
  await page.waitForTimeout(500);
  assert.deepEqual(await page.evaluate(() => window.busyLog), [
    ['true', true, false], ['true', true, false], ['true', true, false], ['false', false, false],
  ], 'busy from the first press until the second package is done, never disabled');
  assert.deepEqual(downloads.map((d) => d.suggestedFilename()), ['tovrelin-package-1.zip', 'tovrelin-package-1.zip']);
  for (const d of downloads) {
    const zip = await JSZip.loadAsync(require('node:fs').readFileSync(await d.path()));
    assert.equal(JSON.parse(await zip.file('backup.json').async('string')).products.length, 6);
  }
  await context.close();
});

test("the package's backup.json restores products and categories; asked, No leaves settings and ad text alone", async (t) => {
  const { context, page } = await env.open();
  if (!(await page.evaluate(() => !!document.getElementById('backupInput')))) {
    t.skip('the page has no restore yet');
    await context.close();
    return;
  }
  await seed(page, { products: SHOP, categories: ['ابزار'], settings: settingsRecord({ storeName: 'مبدأ' }), adText: 'متن مبدأ' });
  const pack = await downloadFrom(page, PACKAGE);
  const backup = Buffer.from(await (await JSZip.loadAsync(pack.bytes)).file('backup.json').async('uint8array'));

  const target = await env.open();
  const other = settingsRecord({ storeName: 'مقصد', theme: 'compact' });
  await seed(target.page, { products: [{ id: 50, name: 'Other', category: 'دیگر', price: 5, status: 'موجود' }], settings: other, adText: 'متن مقصد' });
  // The confirmation ("تعداد ...") is accepted, the settings question
  // declined; the next alert ends the restore.
  const dialogs = [];
  const finished = new Promise((resolve) => target.page.on('dialog', (d) => {
    dialogs.push(d.message());
    if (d.message().startsWith('تنظیمات فروشگاه')) d.dismiss();
    else d.accept();
    if (d.type() === 'alert') resolve();
  }));
  await target.page.setInputFiles('#backupInput', { name: 'backup.json', mimeType: 'application/json', buffer: backup });
  await finished;
  assert.deepEqual(dialogs, ['تعداد 4 کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟',
    'تنظیمات فروشگاه و متن تبلیغ هم از این فایل بازگردانده شود؟', 'بازیابی با موفقیت انجام شد.']);
  const restored = await target.page.evaluate(() => ({
    categories: JSON.parse(localStorage.getItem('tovrelin_categories_v151')),
    settings: JSON.parse(localStorage.getItem('tovrelin_settings_v1')),
    adText: document.getElementById('adText').value,
  }));
  assert.deepEqual(withoutKeys((await storedProducts(target.page)).sort((a, b) => a.id - b.id)), [...SHOP].sort((a, b) => a.id - b.id));
  assert.deepEqual(restored, { categories: ['ابزار', 'برق', 'نور'], settings: other, adText: 'متن مقصد' });
  await target.context.close();
  await context.close();
});

// The price fields a catalogue in each mode shows for a product (those with
// an amount): what a customer's package may carry of its prices.
function pricesShown(p, mode) {
  const has = (field) => Number(p[field]) > 0;
  const fields = {
    sale: ['price'],
    wholesale: [has('wholesalePrice') ? 'wholesalePrice' : 'price'],
    consumer: [has('consumerPrice') ? 'consumerPrice' : 'price'],
    all: ['purchasePrice', 'price', 'wholesalePrice', 'consumerPrice', 'discountPrice'],
  }[mode] || ['price', 'discountPrice'];
  return fields.filter(has);
}
const SHOWN_FIELDS = ['id', 'sku', 'barcode', 'name', 'description', 'category', 'status', 'url', 'imageData'];

test('the package window has no answer chosen: Enter makes nothing, Escape closes, each answer makes its package', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  const downloads = [];
  page.on('download', (d) => downloads.push(d.suggestedFilename()));
  await toolbarButton(page, PACKAGE[0]).click();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'packageModal');
  assert.equal(await page.getByRole('dialog', { name: 'این بسته برای چه کسی است؟' }).count(), 1);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'برای مشتری');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => document.getElementById('packageModal').classList.contains('show')), false);
  assert.deepEqual(downloads, [], 'neither Enter nor Escape made a package');
  assert.equal((await downloadFrom(page, PACKAGE_FOR_CUSTOMER)).name, 'tovrelin-catalog-1.zip');
  assert.equal((await downloadFrom(page, PACKAGE_FOR_SHOP)).name, 'tovrelin-package-1.zip');
  await context.close();
});

test("a customer's package holds only what its catalogue shows: no other price in any field of any product, no private setting", async () => {
  for (const mode of ['sale-discount', 'sale', 'wholesale', 'consumer', 'all']) {
    const { context, page } = await env.open();
    const settings = settingsRecord({
      priceMode: mode, phone: '021-555', whatsapp: '0912', address: 'تهران', logoData: 'data:image/jpeg;base64,AAAA',
      secretNote: 'یادداشت داخلی', backupFolderName: 'D:/shop',
    });
    const products = SHOP.map((p) => ({ ...p, quantity: 7, priceHistory: { price: [{ at: '2024-01-01', from: 1, to: 2 }] }, costNote: 'x' }));
    await seed(page, { products, settings, adText: 'تبلیغ', categories: ['ابزار'] });
    await page.fill('#q', 'l');
    const pack = await downloadFrom(page, PACKAGE_FOR_CUSTOMER);
    const zip = await JSZip.loadAsync(pack.bytes);
    const backup = JSON.parse(await zip.file('backup.json').async('string'));
    const shown = products.filter((p) => /l/i.test(p.name));
    assert.deepEqual(backup.products.map((p) => p.id).sort(), shown.map((p) => p.id).sort(), mode);
    for (const p of backup.products) {
      const source = products.find((q) => q.id === p.id);
      const allowed = [...SHOWN_FIELDS, ...pricesShown(source, mode)];
      for (const field of Object.keys(p)) assert.ok(allowed.includes(field), `${mode}: ${field} of ${p.name}`);
      for (const field of allowed) if (source[field] !== undefined && Number(source[field]) !== 0) assert.deepEqual(p[field], source[field], `${mode}: ${field}`);
    }
    assert.equal(backup.settings.secretNote, undefined);
    assert.equal(backup.settings.backupFolderName, undefined);
    assert.deepEqual([backup.settings.phone, backup.settings.whatsapp, backup.settings.address, backup.settings.priceMode], ['021-555', '0912', 'تهران', mode]);
    assert.deepEqual(backup.categories, ['برق', 'نور'], 'only the shown products\' categories');
    assert.equal(backup.adText, 'تبلیغ');
    const guide = await zip.file('راهنما.txt').async('string');
    assert.match(guide, /^این بسته برای مشتری است/);
    assert.equal(guide.includes('قیمت خرید و قیمت‌های دیگر'), mode !== 'all', guide);
    const catalogue = await zip.file('catalog-1.html').async('string');
    assert.ok(catalogue.includes('Lamp Alpha') && catalogue.includes('Cable Beta'));
    await context.close();
  }
});

test("a customer's backup.json restores as the customer's own list: the shown products with the shown prices", async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP, settings: settingsRecord({ priceMode: 'sale' }) });
  const pack = await downloadFrom(page, PACKAGE_FOR_CUSTOMER);
  const backup = Buffer.from(await (await JSZip.loadAsync(pack.bytes)).file('backup.json').async('uint8array'));
  const target = await env.open();
  const dialogs = [];
  const finished = new Promise((resolve) => target.page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.accept();
    if (d.type() === 'alert') resolve();
  }));
  await target.page.setInputFiles('#backupInput', { name: 'backup.json', mimeType: 'application/json', buffer: backup });
  await finished;
  assert.equal(dialogs[dialogs.length - 1], 'بازیابی با موفقیت انجام شد.', JSON.stringify(dialogs));
  const restored = (await storedProducts(target.page)).sort((a, b) => a.id - b.id);
  assert.deepEqual(restored.map((p) => [p.name, p.price, p.purchasePrice, p.wholesalePrice]),
    [...SHOP].sort((a, b) => a.id - b.id).map((p) => [p.name, Number(p.price) > 0 ? p.price : undefined, undefined, undefined]));
  await target.context.close();
  await context.close();
});
