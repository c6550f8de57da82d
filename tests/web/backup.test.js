'use strict';

// Data backup and restore, clearing everything, and the full program backup,
// driven through the sub-toolbar in Chromium.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const JSZip = require('jszip');
const { usePage, newTestContext } = require('./harness');
const { VERSION } = require('./version');
const { openWith: openStored, watchDialogs, downloadFrom, chooseFile, importThroughPreview, handMadeXlsx } = require('./sheets-helpers');
const { seedThroughPage, reloadReady, pageReadAll, storedCategories, withoutKeys } = require('./data-helpers');
const { rawDatabase, recordBlocksMade, descriptionArea } = require('./list-helpers');
const { hostileBackups } = require('./hostile-files');

const env = usePage();

const AV = 'موجود';
const UN = 'ناموجود';
const RESTORED = 'بازیابی با موفقیت انجام شد.';
const RESTORE_FAILED = 'خطا در بازیابی: ';
const CLEAR_WARNING = 'هشدار: کلیه کالاها، دسته‌بندی‌ها و تنظیمات برنامه پاک می‌شوند. آیا ادامه می‌دهید؟';
const CLEAR_FINAL = 'تأیید نهایی: کلیه اطلاعات پاک می‌شود. فقط یک نسخه ایمنی از اطلاعات فعلی در همین مرورگر می‌ماند که از پنجره «نسخه‌های ایمنی» می‌توانید آن را بازگردانید یا حذف کنید. مطمئن هستید؟';
const NOT_JSON = 'متن فایل JSON معتبر نیست؛ شاید فایل ناقص است یا فایل پشتیبان نیست.';
const QUOTA_FULL = 'فضای ذخیره‌سازی مرورگر پر است.';
const CLEARED = 'کلیه اطلاعات برنامه پاک شد.';
const SETTINGS_TOO = 'تنظیمات فروشگاه و متن تبلیغ هم از این فایل بازگردانده شود؟';
const ask = (n) => `تعداد ${n} کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟`;

const RECORDS = [
  {
    id: 3, imageName: 'a.png', imageData: 'data:image/jpeg;base64,/9j/AA==', sku: 'S-3', name: 'پیچ', description: 'دو\nخط',
    category: 'ابزار', price: 1200, discountPrice: 1100, status: AV, stock: 1, url: 'shop.example/3', purchasePrice: 900,
    wholesalePrice: 1000, consumerPrice: 1300, previousPrice: 0, updatedAt: '2024-01-01T00:00:00.000Z', isNew: false,
    extra: { kept: [1, 2] },
  },
  { id: 7, name: 'لامپ', category: 'برق', status: UN, stock: 0, price: 12.5 },
  { id: 9, name: 'بی‌دسته' },
];
const SAVED_CATEGORIES = ['بی‌استفاده', 'ابزار'];

const openWith = (records, categories) => openStored(env, { products: records, categories });

function restoreFile(opened, content, name = 'backup.json') {
  const text = typeof content === 'string' ? content : JSON.stringify(content);
  return chooseFile(opened.page, 'backupInput', name, Buffer.from(text), 'application/json');
}

// Everything a restore or a clearing may touch.
function pageState(page) {
  return page.evaluate(async () => ({
    memory: products.map((p) => p.name),
    db: (await readAll()).map((p) => p.name),
    categories: localStorage.getItem(CATEGORY_KEY),
    settings: localStorage.getItem(SETTINGS_KEY),
    adText: localStorage.getItem(AD_TEXT_KEY),
    adBox: document.getElementById('adText').value,
    rows: [...document.querySelectorAll('#rows .product-row .name')].map((td) => td.textContent),
  }));
}

test('a data backup restored into a cleared page gives back the same records and categories', async () => {
  const opened = await openWith(RECORDS, SAVED_CATEGORIES);
  const { page, dialogs } = opened;
  const { name, buf } = await downloadFrom(page, 'پشتیبان اطلاعات');
  const text = buf.toString('utf8');
  const backup = JSON.parse(text);
  assert.equal(text, JSON.stringify(backup, null, 2), 'two-space indentation');
  assert.deepEqual(Object.keys(backup), ['app', 'version', 'createdAt', 'categories', 'products', 'settings', 'adText']);
  assert.equal(backup.app, 'tovrelin');
  assert.equal(backup.version, VERSION);
  assert.match(backup.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(name, `Tovrelin-Backup-${backup.createdAt.slice(0, 10)}.json`);
  assert.deepEqual(backup.categories, ['ابزار', 'برق', 'بی‌استفاده']);
  assert.deepEqual(withoutKeys(backup.products), RECORDS);

  await page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();
  await dialogs.until(new RegExp(CLEARED));
  assert.deepEqual(await pageReadAll(page), []);

  await chooseFile(page, 'backupInput', name, buf, 'application/json');
  assert.deepEqual(await dialogs.until(new RegExp(RESTORED)), [ask(3), SETTINGS_TOO, RESTORED]);
  for (const when of ['after the restore', 'after a reload']) {
    const restored = await pageReadAll(page);
    assert.deepEqual(withoutKeys(restored), RECORDS, when);
    assert.deepEqual(restored.map((p) => p.key), backup.products.map((p) => p.key), 'the keys come back with their products');
    assert.deepEqual(await storedCategories(page), backup.categories, when);
    assert.equal(await page.textContent('#count'), '۳', when);
    await reloadReady(page);
  }
  await opened.context.close();
});

// Everything of the shop a cleared page has lost, as the settings window
// would show it; the logo is a tiny picture.
const SHOP = {
  storeName: 'فروشگاه نمونه', listNumber: 42, phone: '۰۲۱۱۲۳۴', whatsapp: '0912', instagram: 'shop.ir',
  channel: 'chan', website: 'shop.example', currency: 'toman', color: '#336699',
  logoData: 'data:image/png;base64,iVBORw0KGgo=',
};
const AD = 'تخفیف ویژه\nهفته آخر';

test('backup, clear, restore gives the whole shop back; "No" leaves settings and ad text; five-key files restore as before', async () => {
  const opened = await openStored(env, { products: RECORDS.slice(1), settings: SHOP, adText: AD });
  const { page, dialogs } = opened;
  const { buf } = await downloadFrom(page, 'پشتیبان اطلاعات');
  const backup = JSON.parse(buf.toString('utf8'));
  assert.deepEqual(Object.keys(backup).slice(5), ['settings', 'adText']);
  assert.equal(backup.adText, AD);
  const cleared = async () => {
    await page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();
    await dialogs.until(new RegExp(CLEARED));
  };
  const shop = () => page.evaluate(() => ({ settings: JSON.parse(localStorage.getItem(SETTINGS_KEY)), adText: localStorage.getItem(AD_TEXT_KEY), shownAd: document.getElementById('adText').value }));

  await cleared();
  const empty = await shop();
  dialogs.answer(true, false);
  await restoreFile(opened, backup);
  assert.deepEqual(await dialogs.until(new RegExp(RESTORED)), [ask(2), SETTINGS_TOO, RESTORED]);
  assert.deepEqual(await shop(), empty, 'No: settings and ad text stay as they were');
  assert.equal((await pageReadAll(page)).length, 2);

  await cleared();
  await restoreFile(opened, backup);
  assert.deepEqual(await dialogs.until(new RegExp(RESTORED)), [ask(2), SETTINGS_TOO, RESTORED]);
  for (const when of ['after the restore', 'after a reload']) {
    const got = await shop();
    for (const [key, value] of Object.entries(SHOP)) assert.deepEqual(got.settings[key], value, `${when}: ${key}`);
    assert.equal(got.adText, AD, when);
    assert.equal(got.shownAd, AD, when);
    await reloadReady(page);
  }

  // A file of the five keys only (as written before) asks nothing more and
  // leaves the settings.
  const before = await shop();
  const { settings, adText, ...fiveKeys } = backup;
  await restoreFile(opened, fiveKeys);
  assert.deepEqual(await dialogs.until(new RegExp(RESTORED)), [ask(2), RESTORED]);
  assert.deepEqual(await shop(), before);
  await opened.context.close();
});

test('files past the bounds are refused before the question, naming the entry and field; the page starts and the store is unchanged', async () => {
  const opened = await openWith([{ id: 1, name: 'Old', category: 'قدیمی', description: 'کوتاه' }]);
  const { page, dialogs } = opened;
  const before = await pageState(page);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bounds-'));
  try {
    // One 100 MB description, written in pieces so that the test holds it
    // once; a free field nested 100,000 deep.
    const [[, writeHuge], [, writeDeep]] = hostileBackups();
    const huge = path.join(dir, 'huge.json');
    writeHuge(huge);
    const deep = path.join(dir, 'deep.json');
    writeDeep(deep);
    const cases = [
      [huge, 'کالای شماره 2 فایل، فیلد «توضیحات» (description) بیش از حد بلند است. هیچ تغییری انجام نشد.'],
      [deep, 'کالای شماره 1 فایل، فیلد «extra» بیش از حد تو در تو یا بزرگ است. هیچ تغییری انجام نشد.'],
    ];
    for (const [file, said] of cases) {
      await page.setInputFiles('#backupInput', file);
      assert.deepEqual(await dialogs.until(/^خطا در بازیابی/, 60000), [RESTORE_FAILED + said], 'no question asked');
      assert.deepEqual(await pageState(page), before);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await reloadReady(page);
  assert.deepEqual(await pageState(page), before, 'the page starts on the data it had');
  await opened.context.close();
});

test('a record stored past the bounds before they held: its whole text goes into a safety copy, it is cut in store, and the page names it', async () => {
  const name = 'ن'.repeat(2500);
  const description = 'د'.repeat(150000);
  const opened = await openWith([{ id: 1, name, description }, { id: 2, name: 'پیچ' }]);
  const { page } = opened;
  await page.waitForFunction(() => [...document.querySelectorAll('#notices .notice')].some((n) => /کوتاه شد/.test(n.textContent)));
  const shown = await page.evaluate(() => products.map((p) => [p.name.length, (p.description || '').length]));
  assert.deepEqual(shown, [[2000, 100000], [3, 0]]);
  const notices = await page.$$eval('#notices .notice', (ns) => ns.map((n) => n.textContent));
  const notice = notices.filter((t) => /کوتاه شد/.test(t));
  assert.equal(notice.length, 1, notices.join(' | '));
  assert.match(notice[0], /^۱ کالا/);
  assert.match(notice[0], /«نام کالا» ۵۰۰ نویسه بلندتر از حد مجاز \(۲٬۰۰۰ نویسه\)/);
  assert.match(notice[0], /«توضیحات» ۵۰٬۰۰۰ نویسه بلندتر از حد مجاز/);
  const stored = await pageReadAll(page);
  assert.deepEqual([stored[0].name.length, stored[0].description.length], [2000, 100000], 'cut in store too');
  // The safety copy holds the whole text: putting it back brings it back.
  await page.getByText('پشتیبان و بازیابی').click();
  await page.getByRole('button', { name: 'نسخه‌های ایمنی' }).click();
  const row = page.locator('#copiesList .copy-row', { hasText: 'پیش از کوتاه کردن متن‌های بلندتر از حد مجاز' });
  await row.first().waitFor();
  assert.equal(await row.count(), 1);
  opened.dialogs.answer(true);
  await row.getByRole('button', { name: 'بازگردانی' }).click();
  await page.waitForFunction(() => products[0] && products[0].name.length === 2500);
  const back = await pageReadAll(page);
  assert.deepEqual([back[0].name, back[0].description], [name, description]);
  await opened.context.close();
});

test('restore inputs: arrays, wrong shapes, id rules, placeholders', async () => {
  const cases = [
    {
      what: 'a bare array: categories from the products',
      file: [{ id: 5, name: 'A', category: 'X' }, { id: 6, name: 'B', category: ' Y ' }, { id: 7, name: 'C' }],
      asked: 3, ids: { A: 5, B: 6, C: 7 }, categories: ['X', 'Y'],
    },
    { what: 'an object without products', file: { app: 'tovrelin', categories: [] }, error: 'ساختار فایل معتبر نیست' },
    { what: 'products that are not an array', file: { products: { 1: {} } }, error: 'ساختار فایل معتبر نیست' },
    { what: 'null', file: 'null', error: 'ساختار فایل معتبر نیست' },
    { what: 'a truncated file', file: '{"products": [', error: NOT_JSON },
    { what: 'a zip chosen by mistake', file: 'PK\u0003\u0004 not json', error: NOT_JSON },
    {
      what: 'ids: missing, text, 0, not a number, and repeated ones made fresh',
      file: [{ name: 'a' }, { name: 'b' }, { id: '12', name: 'c' }, { id: 0, name: 'd' }, { id: 'x', name: 'e' },
        { id: 12, name: 'f' }, { id: 2, name: 'g' }],
      asked: 7, ids: { a: 1, b: 2, c: 12, d: 4, e: 5, f: 13, g: 14 },
    },
    {
      what: 'placeholders count in the question but are not restored',
      file: { categories: ['K'], products: [{ id: 1, name: 'a' }, { id: 2, name: 'p', _placeholder: true },
        { name: 'q', _placeholder: 1 }, { id: 4, name: 'b', _placeholder: false }] },
      asked: 4, ids: { a: 1, b: 4 }, categories: ['K'],
    },
  ];
  for (const c of cases) {
    const opened = await openWith([{ id: 1, name: 'Old', category: 'قدیمی' }]);
    const before = await pageState(opened.page);
    await restoreFile(opened, c.file);
    const messages = await opened.dialogs.until(/^(بازیابی با|خطا در بازیابی)/);
    if (c.error) {
      assert.equal(messages.length, 1, `${c.what}: no question`);
      if (typeof c.error === 'string') assert.equal(messages[0], RESTORE_FAILED + c.error, c.what);
      else assert.match(messages[0].slice(RESTORE_FAILED.length), c.error, c.what);
      assert.deepEqual(await pageState(opened.page), before, c.what);
    } else {
      assert.deepEqual(messages, [ask(c.asked), RESTORED], c.what);
      const records = await pageReadAll(opened.page);
      assert.deepEqual(Object.fromEntries(records.map((p) => [p.name, p.id])), c.ids, c.what);
      assert.ok(records.every((p) => typeof p.id === 'number'), c.what);
      if (c.categories) assert.deepEqual(await storedCategories(opened.page), c.categories, c.what);
      assert.equal(await opened.page.textContent('#count'), String(Object.keys(c.ids).length).replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]));
    }
    assert.equal(await opened.page.inputValue('#backupInput'), '', `${c.what}: the input is emptied`);
    await opened.context.close();
  }
});

test('hostile files are refused before the question and before any write, naming the first bad entry', async () => {
  const nothing = ' هیچ تغییری انجام نشد.';
  const cases = [
    ['{"products":[{"id":1,"name":"a"},{"id":2,"name":{"toString":1}}]}', 'کالای شماره 2 فایل، فیلد «نام کالا» (name) متن نیست.'],
    ['[{"name":"a","category":{"toString":1}}]', 'کالای شماره 1 فایل، فیلد «دسته‌بندی» (category) متن نیست.'],
    ['[{"name":"a"},{"name":"b"},5]', 'کالای شماره 3 فایل یک رکورد کالا نیست.'],
    ['["x"]', 'کالای شماره 1 فایل یک رکورد کالا نیست.'],
    ['[{"name":"a"},null]', 'کالای شماره 2 فایل یک رکورد کالا نیست.'],
    ['[{"name":"a","price":-5}]', 'کالای شماره 1 فایل، فیلد «قیمت فروش» (price) عدد معتبر نیست.'],
    ['[{"name":"a","wholesalePrice":1e309}]', 'کالای شماره 1 فایل، فیلد «قیمت همکاری» (wholesalePrice) عدد معتبر نیست.'],
    ['{"categories":["a",{"toString":1}],"products":[]}', 'دسته‌بندی شماره 2 فایل متن نیست.'],
  ];
  for (const [file, problem] of cases) {
    const opened = await openWith([{ id: 1, name: 'Old', category: 'قدیمی' }], ['قدیمی']);
    const before = await pageState(opened.page);
    await restoreFile(opened, file);
    assert.deepEqual(await opened.dialogs.until(/^خطا در بازیابی/), [RESTORE_FAILED + problem + nothing], file);
    assert.deepEqual(await pageState(opened.page), before, file);
    assert.equal(await opened.page.isVisible('#undoNotice'), false, `${file}: nothing to undo`);
    await reloadReady(opened.page);
    assert.deepEqual(await pageState(opened.page), before, `${file}: after a reload`);
    assert.deepEqual(opened.dialogs.seen, [], `${file}: a clean start-up`);
    await opened.context.close();
  }
});

test('ids that are too large or infinite, and __proto__ keys, restore safely: later products get ids of their own', async () => {
  const opened = await openWith([{ id: 1, name: 'Old' }]);
  const { page } = opened;
  await restoreFile(opened, '[{"id":9007199254740993,"name":"big"},{"id":1e309,"name":"inf"},{"id":"Infinity","name":"inf text"},'
    + '{"id":2,"name":"proto","__proto__":{"polluted":true}}]');
  await opened.dialogs.until(new RegExp(RESTORED));
  const restored = await pageReadAll(page);
  assert.deepEqual(restored.map((p) => [p.id, p.name]), [[2, 'proto'], [3, 'big'], [4, 'inf'], [5, 'inf text']]);
  assert.equal(await page.evaluate(() => ({}).polluted), undefined);
  const workbook = await handMadeXlsx([['نام کالا', 'قیمت فروش'], ['n1', 1], ['n2', 2], ['n3', 3]]);
  await importThroughPreview(page, 'l.xlsx', workbook);
  assert.match((await opened.dialogs.until(/^ورود اطلاعات انجام شد/)).find((m) => m.startsWith('ورود اطلاعات')), /کالای جدید: 3/);
  assert.deepEqual((await pageReadAll(page)).map((p) => p.id), [2, 3, 4, 5, 6, 7, 8]);
  await opened.context.close();
});

test('a dismissed question changes nothing, and the same file asks again', async () => {
  const opened = await openWith([{ id: 1, name: 'Old' }], ['قدیمی']);
  const before = await pageState(opened.page);
  const file = [{ id: 1, name: 'New' }];
  opened.dialogs.answer(false);
  await restoreFile(opened, file);
  assert.deepEqual(await opened.dialogs.until(/کالا بازیابی شود/), [ask(1)]);
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(await pageState(opened.page), before);
  await restoreFile(opened, file);
  assert.deepEqual(await opened.dialogs.until(new RegExp(RESTORED)), [ask(1), RESTORED]);
  assert.deepEqual((await pageState(opened.page)).db, ['New']);
  await opened.context.close();
});

test('the export package backup restores products and categories; its settings and ad text only when asked for', async () => {
  const opened = await openWith(RECORDS, SAVED_CATEGORIES);
  const { page } = opened;
  const { buf } = await downloadFrom(page, ['ساخت بسته خروجی', 'برای خودم / رایانه دیگر']);
  const packageBackup = await (await JSZip.loadAsync(buf)).file('backup.json').async('nodebuffer');

  // Other products, settings and ad text by the time the package comes back.
  await page.evaluate(() => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ ...DEFAULT_SETTINGS, storeName: 'فروشگاه', currency: 'toman' }));
    localStorage.setItem(AD_TEXT_KEY, 'تبلیغ');
  });
  await seedThroughPage(page, { products: [{ id: 1, name: 'Other' }], categories: [] });
  const before = await pageState(page);
  opened.dialogs.answer(true, false);
  await chooseFile(page, 'backupInput', 'backup.json', packageBackup, 'application/json');
  assert.deepEqual(await opened.dialogs.until(new RegExp(RESTORED)), [ask(3), SETTINGS_TOO, RESTORED]);
  const after = await pageState(page);
  assert.deepEqual(withoutKeys(await pageReadAll(page)), RECORDS);
  assert.deepEqual(JSON.parse(after.categories), ['ابزار', 'برق', 'بی‌استفاده']);
  assert.deepEqual([after.settings, after.adText, after.adBox], [before.settings, 'تبلیغ', 'تبلیغ']);
  assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)');
  await opened.context.close();
});

test('a failed restore write leaves list, categories and database as before', async () => {
  const opened = await openWith([{ id: 1, name: 'Old', category: 'قدیمی' }], ['قدیمی', 'ذخیره']);
  const { page } = opened;
  const before = await pageState(page);
  // A description typed just before the restore is still saved afterwards.
  // Typing and choosing the file happen in one go, well within the save delay.
  const file = JSON.stringify({ categories: ['C'], products: [{ id: 2, name: 'P', category: 'C' }] });
  await page.evaluate((text) => {
    IDBObjectStore.prototype.clear = function () { throw new DOMException('disk full', 'QuotaExceededError'); };
    const box = document.querySelector('.inline-desc');
    box.focus(); // a textarea once it has the focus
    document.activeElement.value = 'تازه';
    document.activeElement.dispatchEvent(new Event('input', { bubbles: true }));
    const input = document.getElementById('backupInput');
    const files = new DataTransfer();
    files.items.add(new File([text], 'backup.json', { type: 'application/json' }));
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, file);
  assert.deepEqual(await opened.dialogs.until(/^خطا در بازیابی/), [ask(1), RESTORE_FAILED + QUOTA_FULL]);
  assert.deepEqual(await pageState(page), before);
  const end = Date.now() + 5000;
  while ((await pageReadAll(page))[0].description !== 'تازه') {
    assert.ok(Date.now() < end, 'the typed description is saved after the failed restore');
    await new Promise((r) => setTimeout(r, 50));
  }
  await opened.context.close();
});

test('a restore writes each picture into the picture store with its record, or nothing at all', async () => {
  const opened = await env.open();
  const { page } = opened;
  opened.dialogs = watchDialogs(page);
  const picture = (w, h) => page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    c.getContext('2d').fillRect(0, 0, w / 2, h);
    return c.toDataURL('image/jpeg');
  }, [w, h]);
  const [old, fresh, third] = [await picture(60, 60), await picture(200, 100), await picture(100, 200)];
  await seedThroughPage(page, { products: [{ id: 1, name: 'Old', imageData: old }, { id: 5, name: 'Gone', imageData: old }] });
  await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0);
  const file = [{ id: 1, name: 'New', imageData: fresh }, { id: 2, name: 'Two', imageData: '' }, { id: 3, name: 'Three', imageData: third }];

  // A picture the store refuses: the records stay as they were too.
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    window.refusePictures = true;
    IDBObjectStore.prototype.put = function (...args) {
      if (window.refusePictures && this.name === 'pictures' && this.transaction.db.name === 'tovrelin_v150') throw new DOMException('disk full', 'QuotaExceededError');
      return put.apply(this, args);
    };
  });
  // The blocks the records are also kept in are made in idle time: made before the comparison.
  await recordBlocksMade(page);
  const before = await rawDatabase(page);
  await restoreFile(opened, file);
  assert.deepEqual(await opened.dialogs.until(/^خطا در بازیابی/), [ask(3), RESTORE_FAILED + QUOTA_FULL]);
  assert.deepEqual(await rawDatabase(page), before);

  await page.evaluate(() => { window.refusePictures = false; });
  await restoreFile(opened, file);
  await opened.dialogs.until(new RegExp(RESTORED));
  const raw = await rawDatabase(page);
  assert.deepEqual(raw.stores.products.map(([, p]) => p.imageData), ['picture-store', '', 'picture-store']);
  assert.deepEqual(raw.stores.pictures, [[1, fresh], [3, third]]);
  assert.deepEqual(withoutKeys(await pageReadAll(page)), file);
  // The thumbnails are made anew, from the restored pictures.
  await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0);
  assert.deepEqual((await rawDatabase(page)).stores.thumbs.map(([id]) => id), [1, 3]);
  const sizes = await page.evaluate(async () => Promise.all([...document.querySelectorAll('#rows img.thumb')].map(async (img) => {
    while (!img.getAttribute('src')) await new Promise(requestAnimationFrame);
    await img.decode();
    return [img.alt, img.naturalWidth, img.naturalHeight];
  })));
  assert.deepEqual(sizes, [['New', 96, 48], ['Three', 48, 96]]);
  const { buf } = await downloadFrom(page, 'پشتیبان اطلاعات');
  assert.deepEqual(withoutKeys(JSON.parse(buf.toString('utf8')).products), file);
  await opened.context.close();
});

test('restore and clearing drop pending description saves of the replaced list', async () => {
  for (const action of ['restore', 'clear']) {
    const opened = await openWith([{ id: 1, name: 'Old' }]);
    const { page } = opened;
    await (await descriptionArea(page.locator('#rows'))).fill('late');
    if (action === 'restore') await restoreFile(opened, [{ id: 2, name: 'New' }]);
    else await page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();
    await opened.dialogs.until(action === 'restore' ? new RegExp(RESTORED) : new RegExp(CLEARED));
    await new Promise((r) => setTimeout(r, 700)); // past the 450 ms save delay
    assert.deepEqual((await pageState(page)).db, action === 'restore' ? ['New'] : [], action);
    await opened.context.close();
  }
});

test('clearing: either question dismissed changes nothing; confirmed, everything is gone from the page (one safety copy stays)', async () => {
  const opened = await openStored(env, {
    products: RECORDS,
    categories: SAVED_CATEGORIES,
    settings: { storeName: 'فروشگاه', currency: 'toman', color: '#aa0000' },
    adText: 'تبلیغ',
  });
  const { page, dialogs } = opened;
  const before = await pageState(page);
  const clear = () => page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();

  for (const answers of [[false], [true, false]]) {
    dialogs.answer(...answers);
    await clear();
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(dialogs.seen.splice(0), [CLEAR_WARNING, CLEAR_FINAL].slice(0, answers.length));
    assert.deepEqual(await pageState(page), before, `answers ${answers}`);
  }

  await clear();
  assert.deepEqual(await dialogs.until(new RegExp(CLEARED)), [CLEAR_WARNING, CLEAR_FINAL, CLEARED]);
  for (const when of ['after clearing', 'after a reload']) {
    const state = await pageState(page);
    assert.deepEqual([state.memory, state.db, state.rows, JSON.parse(state.categories)], [[], [], [], []], when);
    assert.deepEqual(JSON.parse(state.settings), await page.evaluate(() => ({ ...DEFAULT_SETTINGS })), when);
    assert.deepEqual([state.adText || '', state.adBox], ['', ''], when);
    assert.equal(await page.textContent('#rows'), 'کالایی یافت نشد.', when);
    assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (ریال)', when);
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--p')), '#155e75', when);
    assert.deepEqual(await page.$$eval('#cat option', (o) => o.map((x) => x.value)), [''], when);
    await reloadReady(page);
  }
  await opened.context.close();
});

test('the full program backup: the page, the guide and the data backup; the page opens from disk with empty storage', async () => {
  const opened = await openWith(RECORDS);
  await opened.page.evaluate(() => window.__tovrelin.settings.saveSettings({ ...appSettings, storeName: 'ابزار امین' }));
  const { name, buf } = await downloadFrom(opened.page, 'پشتیبان کامل برنامه');
  assert.match(name, /^Tovrelin-Full-Backup-\d{4}-\d\d-\d\d\.zip$/);
  assert.equal(name.slice(21, 31), new Date().toISOString().slice(0, 10));

  const zip = await JSZip.loadAsync(buf);
  const dataName = `Tovrelin-Backup-${name.slice(21, 31)}.json`;
  const historyName = `Tovrelin-History-${name.slice(21, 31)}.json`;
  assert.deepEqual(Object.keys(zip.files), ['index.html', 'راهنما.txt', dataName, historyName]);
  // The shop's history goes with it: every change set kept, as stored.
  const history = JSON.parse(await zip.file(historyName).async('string'));
  assert.deepEqual([history.app, history.version], ['tovrelin', VERSION]);
  assert.deepEqual(history.changeSets.map((s) => [s.op, s.changes.map((c) => [c.key, c.field, c.to])]), [['settings', [['$settings', 'storeName', 'ابزار امین']]]]);
  const data = JSON.parse(await zip.file(dataName).async('string'));
  assert.deepEqual(withoutKeys(data.products), RECORDS, 'the data backup beside the page');
  assert.equal(data.settings.currency, 'rial');
  const guide = await zip.file('راهنما.txt').async('nodebuffer');
  assert.equal(guide.toString('hex'), Buffer.from([
    'Tovrelin - نسخه ' + VERSION,
    '',
    '1) فایل index.html را با Chrome یا Edge باز کنید.',
    '2) اطلاعات کالاها در مرورگر ذخیره می‌شود.',
    '3) برای انتقال اطلاعات، از دکمه پشتیبان اطلاعات استفاده کنید.',
    '4) فایل حاضر، پشتیبان کامل سورس برنامه است.',
    '5) فایل JSON کنار این راهنما، پشتیبان اطلاعات فروشگاه است (کالاها با عکس، دسته‌بندی‌ها، تنظیمات فروشگاه و متن تبلیغ).',
    '   برای بازگرداندن آن، در برنامه دکمه «بازیابی اطلاعات» را بزنید و همین فایل JSON را انتخاب کنید.',
    '6) فایل Tovrelin-History، تاریخچه تغییرات فروشگاه است: هر تغییر با زمان، نام رایانه و مقدار پیش و پس از آن.',
  ].join('\n'), 'utf8').toString('hex'));
  // The guide's local header, found through the central directory: its
  // name is not ASCII. Every entry compressed and dated today.
  const html = await zip.file('index.html').async('string');
  const central = buf.readUInt32LE(buf.length - 22 + 16);
  const guideHeader = buf.readUInt32LE(central + 46 + 'index.html'.length + 42);
  assert.equal(buf.readUInt32LE(guideHeader), 0x04034B50);
  assert.equal(buf.readUInt16LE(guideHeader + 6), 0x0800);
  assert.equal(buf.readUInt16LE(6), 0, 'index.html has an ASCII name');
  assert.deepEqual([buf.readUInt16LE(8), buf.readUInt16LE(guideHeader + 8)], [8, 8], 'deflated');
  assert.ok(buf.length * 2 < Buffer.byteLength(html), `${buf.length} bytes for a page of ${Buffer.byteLength(html)}`);
  const today = new Date();
  const day = ((today.getFullYear() - 1980) << 9) | ((today.getMonth() + 1) << 5) | today.getDate();
  assert.deepEqual([buf.readUInt16LE(12), buf.readUInt16LE(guideHeader + 12)], [day, day], 'dated today');
  assert.ok(html.startsWith('<!doctype html>\n<html lang="fa" dir="rtl"'), html.slice(0, 60));
  assert.match(html, /<td class="name">[^<]*(<a[^>]*>)?پیچ/, 'the table as last drawn');

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'full-backup-'));
  try {
    const file = path.join(dir, 'index.html');
    fs.writeFileSync(file, html);
    const context = await newTestContext(env.browser);
    const copy = await context.newPage();
    const errors = [];
    copy.on('pageerror', (e) => errors.push(e));
    copy.on('dialog', (d) => errors.push(new Error('dialog: ' + d.message())));
    await copy.goto(pathToFileURL(file).href);
    await copy.waitForFunction(() => window.__tovrelinReady === true);
    assert.equal(await copy.evaluate(() => location.protocol), 'file:');
    assert.deepEqual(await copy.evaluate(async () => [products.length, (await readAll()).length]), [0, 0]);
    assert.equal(await copy.textContent('#rows'), 'کالایی یافت نشد.');
    assert.equal(await copy.textContent('#count'), '۰');
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await opened.context.close();
});
