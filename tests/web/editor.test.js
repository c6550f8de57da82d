'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { descriptionArea } = require('./list-helpers');
const { CATEGORY_KEY, SETTINGS_KEY, product, openSeeded, reloadReady, storedProducts, withoutKeys } = require('./data-helpers');
const {
  answerDialogs, waitForDialogs, memoryProducts, productModal, saveAndClose, pressSave, productRow,
  addCategoryThroughManager, pictureFile, describePicture,
} = require('./editor-helpers');
const { DOT_PNG } = require('./publish-helpers');

const env = usePage();

const PRICE_IDS = ['ePrice', 'eDiscountPrice', 'ePurchasePrice', 'eWholesalePrice', 'eConsumerPrice'];
const NEW_RECORD_FIELDS = ['id', 'imageName', 'imageData', 'sku', 'barcode', 'name', 'description', 'category',
  'price', 'discountPrice', 'status', 'stock', 'url', 'purchasePrice', 'wholesalePrice',
  'consumerPrice', 'previousPrice', 'updatedAt', 'isNew', 'key'];
const ISO_UTC = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;
const UNSAVED = 'تغییرات ذخیره‌نشده از بین می‌رود. بسته شود؟';
const ASKED_UNSAVED = { type: 'confirm', message: UNSAVED };

// A whole record named after its id, in the one saved category.
const tool = (id, extra = {}) => product(id, { name: `کالا ${id}`, category: 'ابزار', ...extra });

const seeded = (products, local) => openSeeded(env, { products, categories: ['ابزار'], local });

const byId = (list, id) => list.find((p) => p.id === id);
const fieldValues = (page, ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).value), ids);

async function openEdit(page, name) {
  await productRow(page, name).getByRole('button', { name: 'ویرایش' }).click();
  await productModal(page).waitFor({ state: 'visible' });
}

// The editor opens at once and shows the stored picture once it is read.
const previewShows = (page, src) => page.waitForFunction((src) => document.getElementById('ePreview').getAttribute('src') === src, src);

async function openNew(page) {
  await page.locator('#listTools').getByRole('button', { name: '+ محصول جدید' }).click();
  await productModal(page).waitFor({ state: 'visible' });
}

test('a new user: no category refuses the save, then a product is added, edited and kept', async () => {
  const { context, page } = await env.open();
  const seen = answerDialogs(page);

  await openNew(page);
  assert.equal(await page.textContent('#productModalTitle'), 'محصول جدید');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'eName');
  assert.equal(await page.locator('#eCat option').count(), 0);
  await page.fill('#eName', 'دریل');
  await pressSave(page);
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'ابتدا یک دسته‌بندی ایجاد کنید.');
  assert.ok(await productModal(page).isVisible(), 'the editor stays open');
  assert.equal(await page.inputValue('#eName'), 'دریل');
  assert.deepEqual(await storedProducts(page), []);
  assert.deepEqual(await memoryProducts(page), []);
  await productModal(page).getByRole('button', { name: 'انصراف' }).click();
  await productModal(page).waitFor({ state: 'hidden' });
  assert.deepEqual(seen[1], ASKED_UNSAVED, 'the typed name would be lost: asked first');

  await addCategoryThroughManager(page, 'ابزار برقی');
  await openNew(page);
  assert.equal(await page.inputValue('#eCat'), 'ابزار برقی', 'the first category is chosen');
  assert.equal(await page.inputValue('#eName'), '', 'a new opening starts empty');
  await page.fill('#eName', '  دریل  ');
  await saveAndClose(page);

  let [record] = await storedProducts(page);
  assert.deepEqual(Object.keys(record), NEW_RECORD_FIELDS);
  assert.match(record.updatedAt, ISO_UTC);
  assert.deepEqual({ ...withoutKeys([record])[0], updatedAt: '' }, {
    id: 1, imageName: '', imageData: '', sku: '', barcode: '', name: 'دریل', description: '', category: 'ابزار برقی',
    price: 0, discountPrice: 0, status: 'موجود', stock: 1, url: '', purchasePrice: 0,
    wholesalePrice: 0, consumerPrice: 0, previousPrice: 0, updatedAt: '', isNew: true,
  });
  assert.equal(await productRow(page, 'دریل').count(), 1);

  await openEdit(page, 'دریل');
  assert.equal(await page.textContent('#productModalTitle'), 'ویرایش کالا');
  assert.deepEqual(await fieldValues(page, PRICE_IDS), ['0', '0', '0', '0', '0']);
  await page.fill('#eSku', ' D-100 ');
  await page.fill('#eBarcode', ' 6260000000101 ');
  await page.fill('#eDescription', ' ۱۳ میلی‌متر \n');
  await page.fill('#ePrice', '5000');
  await page.selectOption('#eStatus', 'ناموجود');
  await page.fill('#eUrl', ' shop.example/drill ');
  await saveAndClose(page);
  await openEdit(page, 'دریل');
  await page.fill('#ePrice', '7000');
  await saveAndClose(page);

  await reloadReady(page);
  [record] = await storedProducts(page);
  assert.deepEqual(
    { sku: record.sku, barcode: record.barcode, description: record.description, price: record.price, previousPrice: record.previousPrice,
      status: record.status, stock: record.stock, url: record.url, isNew: record.isNew },
    { sku: 'D-100', barcode: '6260000000101', description: '۱۳ میلی‌متر', price: 7000, previousPrice: 5000,
      status: 'ناموجود', stock: 0, url: 'shop.example/drill', isNew: false });
  await openEdit(page, 'دریل');
  assert.deepEqual(await fieldValues(page, ['eSku', 'eBarcode', 'eCat', 'eStatus', 'ePrice']), ['D-100', '6260000000101', 'ابزار برقی', 'ناموجود', '7,000']);
  assert.equal(seen.length, 2, 'only the refusal and the unsaved-changes question were shown: adding a category shows no alert');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('refused saves keep the editor open and change nothing in memory or storage', async () => {
  const { context, page } = await seeded([tool(1), tool(2, { category: '' })]);
  const seen = answerDialogs(page);
  const cases = [
    { open: () => openEdit(page, 'کالا 1'), name: '   ', alert: 'نام کالا را وارد کنید.' },
    { open: () => openEdit(page, 'کالا 2'), name: 'نام تازه', alert: 'ابتدا یک دسته‌بندی ایجاد کنید.' },
    { open: () => openNew(page), name: '', alert: 'نام کالا را وارد کنید.' },
  ];
  const storedBefore = await storedProducts(page);
  const memoryBefore = await memoryProducts(page);
  for (const [i, c] of cases.entries()) {
    await c.open();
    await page.fill('#eName', c.name);
    await page.fill('#ePrice', '999');
    await pressSave(page);
    await waitForDialogs(seen, 2 * i + 1);
    assert.equal(seen[2 * i].message, c.alert);
    assert.ok(await productModal(page).isVisible());
    assert.deepEqual(await fieldValues(page, ['eName', 'ePrice']), [c.name, '999'], 'the input stays');
    assert.deepEqual(await memoryProducts(page), memoryBefore);
    assert.deepEqual(await storedProducts(page), storedBefore);
    await page.mouse.click(5, 5); // the dark backdrop closes the editor, once the question is answered
    await productModal(page).waitFor({ state: 'hidden' });
    assert.deepEqual(seen[2 * i + 1], ASKED_UNSAVED);
  }

  // A product without category opens with none chosen and saves once one is.
  await openEdit(page, 'کالا 2');
  assert.equal(await page.evaluate(() => document.getElementById('eCat').selectedIndex), -1);
  await page.selectOption('#eCat', 'ابزار');
  await saveAndClose(page);
  assert.equal(byId(await storedProducts(page), 2).category, 'ابزار');
  await context.close();
});

test('price fields show digits of every script as grouped ASCII digits, as typed and as pasted', async () => {
  const { context, page } = await seeded([]);
  await openNew(page);
  const typed = [
    ['1250000', '1,250,000'],
    ['۱۲۵۰', '1,250'],
    ['١٢٣', '123'],
    ['۲۴۵000٠٠٠', '245,000,000'],
    ['1a2b3', '123'],
    ['-12.50', '1,250'],
    [' 9 9 ', '99'],
  ];
  for (const [keys, shown] of typed) {
    await page.fill('#ePrice', '');
    await page.locator('#ePrice').pressSequentially(keys);
    assert.equal(await page.inputValue('#ePrice'), shown, `typing ${keys}`);
  }
  await page.fill('#eDiscountPrice', '12,345.67');
  assert.equal(await page.inputValue('#eDiscountPrice'), '1,234,567', 'a pasted fraction joins the whole part');
  for (const [pasted, shown] of [['۲۴۵٬۰۰۰ تومان', '245,000'], ['١٢،٥٠٠ ریال', '12,500'], ['ریال', '']]) {
    await page.fill('#eConsumerPrice', pasted);
    assert.equal(await page.inputValue('#eConsumerPrice'), shown, `pasting ${pasted}`);
  }

  // Typing inside a grouped amount keeps the caret after the digit typed.
  await page.fill('#ePurchasePrice', '123');
  await page.evaluate(() => document.getElementById('ePurchasePrice').setSelectionRange(1, 1));
  await page.keyboard.type('98');
  const valueAndCaret = (id) => page.evaluate((i) => {
    const el = document.getElementById(i);
    return [el.value, el.selectionStart];
  }, id);
  assert.deepEqual(await valueAndCaret('ePurchasePrice'), ['19,823', 4]);
  // The same with Persian digits typed in the middle.
  await page.fill('#eWholesalePrice', '123');
  await page.evaluate(() => document.getElementById('eWholesalePrice').setSelectionRange(1, 1));
  await page.keyboard.type('۹۸');
  assert.deepEqual(await valueAndCaret('eWholesalePrice'), ['19,823', 4]);
  await page.keyboard.type('٧');
  assert.deepEqual(await valueAndCaret('eWholesalePrice'), ['198,723', 5]);

  assert.deepEqual(await page.locator('#productModal .price-input').evaluateAll((els) => els.map((el) => el.id)), PRICE_IDS);
  await context.close();
});

test('zero prices show 0, empty on focus and save as 0; toman amounts go in and out times ten', async () => {
  const zero = tool(1);
  delete zero.discountPrice; // an absent price shows as 0 too
  const { context, page } = await seeded([zero], { [SETTINGS_KEY]: JSON.stringify({ currency: 'toman' }) });
  await openEdit(page, 'کالا 1');
  assert.deepEqual(await fieldValues(page, PRICE_IDS), ['0', '0', '0', '0', '0']);
  assert.deepEqual(await page.locator('#productModal [data-currency-label]').allTextContents(),
    Array(5).fill('تومان'));
  await page.focus('#ePrice');
  assert.deepEqual(await fieldValues(page, PRICE_IDS), ['', '0', '0', '0', '0']);
  await page.locator('#eWholesalePrice').pressSequentially('125000');
  assert.equal(await page.inputValue('#eWholesalePrice'), '125,000');
  await saveAndClose(page);
  let [record] = await storedProducts(page);
  assert.deepEqual([record.price, record.discountPrice, record.wholesalePrice], [0, 0, 1250000]);

  await openEdit(page, 'کالا 1');
  await page.fill('#ePrice', '125,000');
  await saveAndClose(page);
  await reloadReady(page);
  [record] = await storedProducts(page);
  assert.equal(record.price, 1250000);
  assert.equal(await productRow(page, 'کالا 1').locator('td.price').textContent(), '۱۲۵٬۰۰۰');
  await openEdit(page, 'کالا 1');
  assert.deepEqual(await fieldValues(page, ['ePrice', 'eWholesalePrice']), ['125,000', '125,000']);
  await context.close();
});

test('amounts that are not whole in the display unit survive a save that leaves them alone', async () => {
  const odd = tool(1, { price: 12345, discountPrice: 1000.5, purchasePrice: 50, wholesalePrice: 7, consumerPrice: 0 });
  const { context, page } = await seeded([odd], { [SETTINGS_KEY]: JSON.stringify({ currency: 'toman' }) });
  await openEdit(page, 'کالا 1');
  assert.deepEqual(await fieldValues(page, PRICE_IDS), ['1,235', '100', '5', '1', '0']);
  await saveAndClose(page);
  let [record] = await storedProducts(page);
  assert.deepEqual([record.price, record.discountPrice, record.purchasePrice, record.wholesalePrice, record.consumerPrice],
    [12345, 1000.5, 50, 7, 0]);

  await openEdit(page, 'کالا 1');
  await page.fill('#ePrice', '2,000');
  await page.fill('#eWholesalePrice', '1');
  await page.fill('#eDiscountPrice', '');
  await saveAndClose(page);
  [record] = await storedProducts(page);
  assert.deepEqual([record.price, record.discountPrice, record.wholesalePrice], [20000, 0, 7],
    'a field typed in is stored as typed; one left as shown keeps its amount');
  await context.close();
});

test('pictures are reduced to JPEG at most 900 pixels on the larger side', async () => {
  const { context, page } = await seeded([]);
  const cases = [[4000, 3000, 900, 675], [3000, 4000, 675, 900], [1800, 1200, 900, 600], [640, 480, 640, 480]];
  for (const [w, h, ew, eh] of cases) {
    await openNew(page);
    await page.fill('#eName', `عکس ${w}`);
    const file = await pictureFile(page, w, h);
    await page.setInputFiles('#eImage', file);
    await page.waitForFunction(() => (document.getElementById('ePreview').getAttribute('src') || '').startsWith('data:image/jpeg'));
    await saveAndClose(page);
    const record = (await storedProducts(page)).find((p) => p.name === `عکس ${w}`);
    assert.equal(record.imageName, file.name);
    const picture = await describePicture(page, record.imageData);
    assert.deepEqual([picture.type, picture.width, picture.height], ['data:image/jpeg', ew, eh], `${w}×${h}`);
    assert.ok(picture.corner.slice(0, 3).every((c) => c > 245), `transparency turns white, got ${picture.corner}`);
  }
  await openEdit(page, 'عکس 4000');
  const box = await page.locator('#ePreview').boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [160, 160]);
  await context.close();
});

test('a save keeps the picture unless a new one is reduced, and waits for one being reduced', async () => {
  const { context, page } = await seeded([]);
  const ready = await pictureFile(page, 1200, 300, 'first.png');
  await openNew(page);
  await page.fill('#eName', 'با عکس');
  await page.setInputFiles('#eImage', ready);
  await page.waitForFunction(() => document.getElementById('ePreview').src.startsWith('data:image/jpeg'));
  await saveAndClose(page);
  const [original] = await storedProducts(page);

  // No file chosen: the picture and its name stay.
  await openEdit(page, 'با عکس');
  await previewShows(page, original.imageData);
  await page.fill('#eName', 'با عکس ۲');
  await saveAndClose(page);
  let [record] = await storedProducts(page);
  assert.deepEqual([record.name, record.imageName, record.imageData], ['با عکس ۲', 'first.png', original.imageData]);

  // A file that is not a picture, saved at once: the previous picture stays.
  await openEdit(page, 'با عکس ۲');
  await page.setInputFiles('#eImage', { name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
  await saveAndClose(page);
  [record] = await storedProducts(page);
  assert.deepEqual([record.imageName, record.imageData], ['first.png', original.imageData]);

  // Save pressed while a slow reduction is still running waits for its result.
  await page.evaluate(() => {
    const read = FileReader.prototype.readAsDataURL;
    FileReader.prototype.readAsDataURL = function (file) { setTimeout(() => read.call(this, file), 400); };
    // (The picture is decoded by createImageBitmap, at the size needed.)
    const decode = window.createImageBitmap;
    window.createImageBitmap = (...args) => new Promise((r) => setTimeout(r, 400)).then(() => decode(...args));
  });
  await openEdit(page, 'با عکس ۲');
  await previewShows(page, original.imageData);
  await page.setInputFiles('#eImage', await pictureFile(page, 4000, 3000, 'second.png'));
  assert.equal(await page.getAttribute('#ePreview', 'src'), original.imageData, 'not reduced yet');
  await saveAndClose(page);
  [record] = await storedProducts(page);
  const picture = await describePicture(page, record.imageData);
  assert.deepEqual([record.imageName, picture.type, picture.width, picture.height],
    ['second.png', 'data:image/jpeg', 900, 675]);

  // A new product given only a broken file has no picture.
  await openNew(page);
  await page.fill('#eName', 'بی عکس');
  await page.setInputFiles('#eImage', { name: 'broken.jpg', mimeType: 'image/jpeg', buffer: Buffer.from([0xff, 0xd8, 0, 1]) });
  await saveAndClose(page);
  record = (await storedProducts(page)).find((p) => p.name === 'بی عکس');
  assert.deepEqual([record.imageName, record.imageData], ['', '']);
  await context.close();
});

test('a save writes that product alone, its picture only when it changed, and redraws its row alone', async () => {
  const { context, page } = await seeded([]);
  const jpeg = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 60; c.height = 60;
    c.getContext('2d').fillRect(0, 0, 30, 60);
    return c.toDataURL('image/jpeg');
  });
  const list = Array.from({ length: 30 }, (_, i) => tool(i + 1, { imageName: 'p.jpg', imageData: jpeg }));
  await context.close();
  const { context: c2, page: p2 } = await seeded(list);
  await p2.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0);
  // Every write to the database (but to the blocks the records are copied
  // into, which the storage tests follow), and the rows drawn before the save.
  const watch = () => p2.evaluate(() => {
    window.writes = window.writes || [];
    window.writes.length = 0;
    if (!window.writesWatched) {
      window.writesWatched = true;
      for (const method of ['put', 'add', 'delete', 'clear']) {
        const original = IDBObjectStore.prototype[method];
        IDBObjectStore.prototype[method] = function (...args) {
          // A change set is named by its operation (its key is a clock stamp).
          const what = this.name === 'change-sets' ? args[0].op : method === 'put' && this.keyPath ? args[0].id : args[1] ?? args[0];
          if (this.name !== 'record-blocks') window.writes.push(this.name + '.' + method + ' ' + what);
          return original.apply(this, args);
        };
      }
    }
    window.rowsBefore = new Set(document.querySelectorAll('#rows tr'));
  });
  const changed = () => p2.evaluate(() => {
    const after = [...document.querySelectorAll('#rows tr')];
    return {
      writes: window.writes.slice(),
      drawn: after.filter((tr) => !window.rowsBefore.has(tr)).map((tr) => tr.querySelector('.name').textContent),
      gone: [...window.rowsBefore].filter((tr) => !after.includes(tr)).map((tr) => tr.querySelector('.name').textContent),
    };
  });

  await watch();
  await openEdit(p2, 'کالا 5');
  await p2.fill('#eName', 'کالا 5 تازه');
  await saveAndClose(p2);
  assert.deepEqual(await changed(), { writes: ['products.put 5', 'change-sets.put edit'], drawn: ['کالا 5 تازه'], gone: ['کالا 5'] });

  await openEdit(p2, 'کالا 6');
  await p2.setInputFiles('#eImage', await pictureFile(p2, 300, 150));
  // The preview shows the stored picture until the chosen one is reduced.
  await p2.waitForFunction((old) => {
    const src = document.getElementById('ePreview').src;
    return src.startsWith('data:image/jpeg') && src !== old;
  }, jpeg);
  const chosen = await p2.getAttribute('#ePreview', 'src');
  await watch();
  await saveAndClose(p2);
  assert.deepEqual(await changed(), { writes: ['products.put 6', 'pictures.put 6', 'picture-keys.put 6', 'thumbs.put 6', 'outputs.put 6', 'change-sets.put edit'], drawn: ['کالا 6'], gone: ['کالا 6'] });
  const thumb = await p2.evaluate(async () => {
    const img = [...document.querySelectorAll('#rows tr.product-row')].find((tr) => tr.querySelector('.name').textContent === 'کالا 6')
      .querySelector('img.thumb');
    while (!img.getAttribute('src')) await new Promise(requestAnimationFrame);
    await img.decode();
    return [img.getAttribute('src').slice(0, 5), img.naturalWidth, img.naturalHeight];
  });
  assert.deepEqual(thumb, ['data:', 96, 48]);
  const record = (await storedProducts(p2)).find((p) => p.id === 6);
  assert.equal(record.imageData, chosen);
  assert.equal((await storedProducts(p2)).find((p) => p.id === 7).imageData, jpeg);
  await c2.close();
});

test('removal asks first, keeps the category, drops a pending description save and frees the id', async () => {
  const { context, page } = await seeded([tool(1), tool(2), tool(3, { category: 'رنگ' })],
    { [CATEGORY_KEY]: JSON.stringify(['ابزار', 'رنگ']) });
  const answers = [false, true, true];
  const seen = answerDialogs(page, answers);

  await productRow(page, 'کالا 3').getByRole('button', { name: 'حذف' }).click();
  await waitForDialogs(seen, 1);
  assert.deepEqual(seen[0], { type: 'confirm', message: 'کالای «کالا 3» حذف شود؟' });
  assert.equal(await productRow(page, 'کالا 3').count(), 1);
  assert.equal((await storedProducts(page)).length, 3);

  await productRow(page, 'کالا 3').getByRole('button', { name: 'حذف' }).click();
  await productRow(page, 'کالا 3').waitFor({ state: 'detached' });
  assert.deepEqual((await storedProducts(page)).map((p) => p.id), [1, 2]);
  assert.ok(await page.evaluate(() => categories().includes('رنگ')));
  assert.equal(await page.locator('#cat option[value="رنگ"]').count(), 1);

  // Typing in a description and removing the product before it is saved.
  await (await descriptionArea(productRow(page, 'کالا 2'))).fill('یادداشت');
  await productRow(page, 'کالا 2').getByRole('button', { name: 'حذف' }).click();
  await productRow(page, 'کالا 2').waitFor({ state: 'detached' });
  await page.waitForTimeout(700);
  assert.deepEqual((await storedProducts(page)).map((p) => p.id), [1]);

  await openNew(page);
  await page.fill('#eName', 'تازه');
  await saveAndClose(page);
  await reloadReady(page);
  assert.deepEqual((await storedProducts(page)).map((p) => [p.id, p.name]), [[1, 'کالا 1'], [2, 'تازه']]);
  assert.deepEqual((await page.locator('#rows td.name').allTextContents()).sort(), ['تازه', 'کالا 1']);
  await context.close();
});

test('failed writes are reported and leave memory, list and database in step', async () => {
  const { context, page } = await seeded([tool(1, { price: 500 })]);
  const seen = answerDialogs(page);
  const failing = (method) => page.evaluate((m) => {
    window.__kept = window.__kept || {};
    window.__kept[m] = IDBObjectStore.prototype[m];
    IDBObjectStore.prototype[m] = function () { throw new DOMException('disk is full', 'QuotaExceededError'); };
  }, method);
  const restored = (method) => page.evaluate((m) => { IDBObjectStore.prototype[m] = window.__kept[m]; }, method);
  const memoryText = () => page.evaluate(() => JSON.stringify(products));
  const before = await memoryText();

  await failing('put');
  await openNew(page);
  await page.fill('#eName', 'نو');
  await pressSave(page);
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'خطا در ذخیره کالا: فضای ذخیره‌سازی مرورگر پر است.');
  assert.ok(await productModal(page).isVisible());
  assert.equal(await memoryText(), before);
  await page.click('#productModal button.secondary');
  assert.deepEqual(seen[1], ASKED_UNSAVED);

  await openEdit(page, 'کالا 1');
  await page.fill('#eName', 'تغییر');
  await page.fill('#ePrice', '900');
  await pressSave(page);
  await waitForDialogs(seen, 3);
  assert.equal(seen[2].message, 'خطا در ذخیره کالا: فضای ذخیره‌سازی مرورگر پر است.');
  assert.equal(await memoryText(), before, 'the record is back as it was, field order included');
  assert.deepEqual(await page.locator('#rows td.name').allTextContents(), ['کالا 1']);

  // Once writing works again the same save goes through.
  await restored('put');
  await saveAndClose(page);
  let stored = await storedProducts(page);
  assert.deepEqual(stored.map((p) => [p.id, p.name, p.price, p.previousPrice]), [[1, 'تغییر', 900, 500]]);

  await failing('delete');
  await productRow(page, 'تغییر').getByRole('button', { name: 'حذف' }).click();
  await waitForDialogs(seen, 5);
  assert.equal(seen[4].message, 'خطا در حذف کالا: فضای ذخیره‌سازی مرورگر پر است.');
  assert.equal(await productRow(page, 'تغییر').count(), 1);
  assert.equal(await page.evaluate(() => products.length), 1);

  await reloadReady(page);
  stored = await storedProducts(page);
  assert.deepEqual(stored.map((p) => p.name), ['تغییر']);
  assert.deepEqual(await page.locator('#rows td.name').allTextContents(), ['تغییر']);
  await context.close();
});

test('prices typed with Persian and Arabic-Indic digits are stored right, in rial and in toman', async () => {
  for (const [currency, factor, shown] of [['rial', 1, '۲۴۵٬۰۰۰٬۰۰۰'], ['toman', 10, '۲۴۵٬۰۰۰٬۰۰۰']]) {
    const { context, page } = await seeded([], { [SETTINGS_KEY]: JSON.stringify({ currency }) });
    await openNew(page);
    await page.fill('#eName', 'شارژر');
    await page.locator('#ePrice').pressSequentially('۲۴۵۰۰۰۰۰۰');
    await page.locator('#eDiscountPrice').pressSequentially('٢٤٥٠٠٠');
    await page.fill('#ePurchasePrice', '۱۲۵٬۰۰۰ تومان');
    assert.deepEqual(await fieldValues(page, PRICE_IDS.slice(0, 3)), ['245,000,000', '245,000', '125,000']);
    await saveAndClose(page);
    await reloadReady(page);
    const [record] = await storedProducts(page);
    assert.deepEqual([record.price, record.discountPrice, record.purchasePrice],
      [245000000 * factor, 245000 * factor, 125000 * factor], currency);
    assert.equal(await productRow(page, 'شارژر').locator('td.price').textContent(), shown, currency);
    await openEdit(page, 'شارژر');
    assert.deepEqual(await fieldValues(page, PRICE_IDS.slice(0, 3)), ['245,000,000', '245,000', '125,000']);
    await context.close();
  }
});

test('Escape, the backdrop and cancel close at once when nothing changed, and ask first when something did', async () => {
  const odd = tool(1, { price: 12345, imageName: 'dot.png', imageData: DOT_PNG });
  const { context, page } = await seeded([odd], { [SETTINGS_KEY]: JSON.stringify({ currency: 'toman' }) });
  const answers = [];
  const seen = answerDialogs(page, answers);
  const ways = {
    Escape: () => page.keyboard.press('Escape'),
    backdrop: () => page.mouse.click(5, 5),
    cancel: () => productModal(page).getByRole('button', { name: 'انصراف' }).click(),
  };
  // Changes a save would store, and a look at a field that stores nothing new.
  const changes = {
    'a typed name': () => page.fill('#eName', 'کالای دیگر'),
    'a price': () => page.fill('#ePrice', '۹'),
    'the status': () => page.selectOption('#eStatus', 'ناموجود'),
    'the picture removed': () => productModal(page).getByRole('button', { name: 'حذف عکس' }).click(),
  };
  const looks = [
    () => page.focus('#eDiscountPrice'), // a 0 emptied on focus still stores 0
    () => page.fill('#eName', ' کالا 1 '), // blanks around are trimmed away by a save
  ];
  for (const [way, close] of Object.entries(ways)) {
    await openEdit(page, 'کالا 1');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'eName', 'the name has the focus');
    for (const look of looks) await look();
    await close();
    await productModal(page).waitFor({ state: 'hidden' });
    assert.equal(seen.length, 0, `${way}: nothing changed, nothing asked`);

    for (const [what, change] of Object.entries(changes)) {
      await openEdit(page, 'کالا 1');
      await change();
      answers.push(false);
      await close();
      await waitForDialogs(seen, 1);
      assert.deepEqual(seen.shift(), ASKED_UNSAVED, `${way} after ${what}`);
      assert.ok(await productModal(page).isVisible(), `${way} after ${what}: no keeps the editor open`);
      answers.push(true);
      await close();
      await productModal(page).waitFor({ state: 'hidden' });
      assert.deepEqual(seen.shift(), ASKED_UNSAVED);
    }
  }
  // Nothing was stored by any of it.
  assert.deepEqual(withoutKeys(await storedProducts(page)), [odd]);

  // A new product left empty closes without a question; one with a name typed asks.
  await openNew(page);
  await page.keyboard.press('Escape');
  await productModal(page).waitFor({ state: 'hidden' });
  await openNew(page);
  await page.keyboard.type('نو');
  answers.push(false);
  await page.keyboard.press('Escape');
  await waitForDialogs(seen, 1);
  assert.equal(await page.inputValue('#eName'), 'نو', 'the typed name is still there');
  // Selecting the name with the mouse and letting go over the backdrop is no click on it.
  const name = await page.locator('#eName').boundingBox();
  await page.mouse.move(name.x + name.width - 5, name.y + name.height / 2);
  await page.mouse.down();
  await page.mouse.move(5, 5, { steps: 4 });
  await page.mouse.up();
  assert.ok(await productModal(page).isVisible());
  assert.equal(seen.length, 1, 'nothing asked');
  await saveAndClose(page);
  assert.deepEqual((await storedProducts(page)).map((p) => p.name), ['کالا 1', 'نو']);
  await context.close();
});

test('Enter in a one-line field saves as the save button does; in the description it starts a new line', async () => {
  const { context, page } = await seeded([tool(1)]);
  const seen = answerDialogs(page);
  for (const [field, keys] of [['#eName', 'دریل'], ['#eSku', 'D-1'], ['#ePrice', '۵۰۰'], ['#eUrl', 'x.example']]) {
    await openNew(page);
    await page.fill('#eName', 'کالا با ' + field);
    await page.locator(field).press('End');
    if (field !== '#eName') await page.locator(field).pressSequentially(keys);
    await page.locator(field).press('Enter');
    await productModal(page).waitFor({ state: 'hidden' });
  }
  let stored = await storedProducts(page);
  assert.deepEqual(stored.slice(1).map((p) => [p.name, p.sku, p.price, p.url]), [
    ['کالا با #eName', '', 0, ''], ['کالا با #eSku', 'D-1', 0, ''], ['کالا با #ePrice', '', 500, ''],
    ['کالا با #eUrl', '', 0, 'x.example'],
  ]);

  await openEdit(page, 'کالا 1');
  await page.locator('#eDescription').pressSequentially('یک');
  await page.locator('#eDescription').press('Enter');
  await page.locator('#eDescription').pressSequentially('دو');
  assert.ok(await productModal(page).isVisible());
  await page.locator('#eUrl').press('Enter');
  await productModal(page).waitFor({ state: 'hidden' });
  stored = await storedProducts(page);
  assert.equal(byId(stored, 1).description, 'یک\nدو');

  // A refused save by Enter is refused as by the button.
  await openNew(page);
  await page.locator('#eName').press('Enter');
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'نام کالا را وارد کنید.');
  assert.ok(await productModal(page).isVisible());
  assert.equal((await storedProducts(page)).length, 5);
  await context.close();
});

test('a SKU that another product has, by the folding rule, is saved only when the user says so', async () => {
  const { context, page } = await seeded([
    tool(1, { sku: 'CHG-25W', name: 'شارژر سامسونگ' }), tool(2, { sku: '' }), tool(3, { sku: '' }),
  ]);
  const answers = [false, true];
  const seen = answerDialogs(page, answers);
  const question = (sku, name) => ({ type: 'confirm', message: `کد SKU «${sku}» برای کالای «${name}» هم ثبت شده است. با همین کد ذخیره شود؟` });

  await openNew(page);
  await page.fill('#eName', 'شارژر دوم');
  await page.fill('#eSku', ' chg-۲۵w ');
  await pressSave(page);
  await waitForDialogs(seen, 1);
  assert.deepEqual(seen[0], question('chg-۲۵w', 'شارژر سامسونگ'));
  assert.ok(await productModal(page).isVisible(), 'no: the editor stays open');
  assert.deepEqual(await fieldValues(page, ['eName', 'eSku']), ['شارژر دوم', ' chg-۲۵w ']);
  assert.equal((await storedProducts(page)).length, 3, 'nothing stored');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'eSku');

  await saveAndClose(page); // yes this time
  assert.equal(byId(await storedProducts(page), 4).sku, 'chg-۲۵w');
  assert.equal(seen.length, 2);

  // Its own SKU, an empty one shared with others, and a new one ask nothing.
  await openEdit(page, 'شارژر سامسونگ');
  await page.fill('#ePrice', '100');
  await page.fill('#eSku', 'CHG-25W');
  answers.push(false);
  await pressSave(page);
  await waitForDialogs(seen, 3);
  assert.deepEqual(seen[2], question('CHG-25W', 'شارژر دوم'), 'the other product now holds it too');
  await page.fill('#eSku', 'CHG-30W');
  await saveAndClose(page);
  await openEdit(page, 'کالا 2');
  await page.fill('#eName', 'کالا دو');
  await saveAndClose(page);
  assert.equal(seen.length, 3);
  assert.deepEqual((await storedProducts(page)).map((p) => [p.id, p.sku]), [[1, 'CHG-30W'], [2, ''], [3, ''], [4, 'chg-۲۵w']]);
  await context.close();
});

test('removing the picture shows the empty frame and stores no picture, also after a reload', async () => {
  const { context, page } = await seeded([
    tool(1, { name: 'با عکس', imageName: 'dot.png', imageData: DOT_PNG }),
    tool(2, { name: 'عکس در راه', imageName: 'dot.png', imageData: DOT_PNG }),
  ]);
  const seen = answerDialogs(page);
  const removeButton = () => productModal(page).getByRole('button', { name: 'حذف عکس' });
  const previewEmpty = () => page.evaluate(() => {
    const img = document.getElementById('ePreview');
    return img.classList.contains('empty') && !img.hasAttribute('src');
  });
  await openNew(page);
  assert.ok(await removeButton().isDisabled(), 'nothing to remove');
  await page.keyboard.press('Escape');

  // Removed, then cancelled: asked first, and the picture stays.
  await openEdit(page, 'با عکس');
  assert.ok(await removeButton().isEnabled());
  await removeButton().click();
  assert.ok(await previewEmpty());
  assert.ok(await removeButton().isDisabled());
  await productModal(page).getByRole('button', { name: 'انصراف' }).click();
  await productModal(page).waitFor({ state: 'hidden' });
  assert.deepEqual(seen, [ASKED_UNSAVED]);
  assert.equal(byId(await storedProducts(page), 1).imageData, DOT_PNG);

  // Removed and saved.
  await openEdit(page, 'با عکس');
  await removeButton().click();
  await saveAndClose(page);

  // A new picture still being reduced when the button is pressed does not come back.
  await page.evaluate(() => {
    const read = FileReader.prototype.readAsDataURL;
    FileReader.prototype.readAsDataURL = function (file) { setTimeout(() => read.call(this, file), 400); };
    // (The picture is decoded by createImageBitmap, at the size needed.)
    const decode = window.createImageBitmap;
    window.createImageBitmap = (...args) => new Promise((r) => setTimeout(r, 400)).then(() => decode(...args));
  });
  await openEdit(page, 'عکس در راه');
  await page.setInputFiles('#eImage', await pictureFile(page, 300, 200, 'late.png'));
  await removeButton().click();
  await saveAndClose(page);
  await page.waitForTimeout(600);
  assert.equal(await page.evaluate(() => document.getElementById('eImage').value), '', 'no file stays chosen');

  await reloadReady(page);
  const stored = await storedProducts(page);
  assert.deepEqual(stored.map((p) => [p.imageName, p.imageData]), [['', ''], ['', '']]);
  assert.equal(await productRow(page, 'با عکس').locator('.placeholder').textContent(), 'بدون عکس');
  await openEdit(page, 'با عکس');
  assert.ok(await previewEmpty());
  const box = await page.locator('#ePreview').boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [160, 160], 'the empty frame keeps its size');
  assert.equal(seen.length, 1);
  await context.close();
});
