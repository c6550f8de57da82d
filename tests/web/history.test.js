// The shop's history: every kind of operation leaves one change set (its
// kind, this PC's name, each field before and after), the window
// «تاریخچه تغییرات» lists and filters them, and one entry can be put back.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openWith, downloadFrom, chooseFile, importThroughPreview, handMadeXlsx } = require('./sheets-helpers');
const { pageReadAll, withoutKeys } = require('./data-helpers');
const { productRow, saveAndClose } = require('./editor-helpers');
const { descriptionArea } = require('./list-helpers');

const env = usePage();
const AV = 'موجود';
const UN = 'ناموجود';
const SHOP = [
  { id: 1, sku: 'P-1', name: 'پیچ', category: 'ابزار', price: 1000, status: AV, stock: 1 },
  { id: 2, sku: 'P-2', name: 'مهره', category: 'ابزار', price: 500, status: AV, stock: 1 },
  { id: 3, sku: 'L-1', name: 'لامپ', category: 'برق', price: 9000, status: AV, stock: 1 },
];

const newest = (page) => page.evaluate(async () => (await window.__tovrelin.history.readChangeSets({ limit: 1 }))[0]);
const byName = (page, name) => page.evaluate((n) => products.find((p) => p.name === n), name);

// What a change set says of one product's fields, as "field:from>to".
function fieldsOf(set, key) {
  return set.changes.filter((c) => c.key === key).map((c) => `${c.field}:${JSON.stringify(c.from)}>${JSON.stringify(c.to)}`);
}

async function openEdit(page, name) {
  await productRow(page, name).getByRole('button', { name: 'ویرایش' }).click();
  await page.locator('#productModal').waitFor({ state: 'visible' });
}

test('every kind of operation leaves one change set with its kind, this PC and each field before and after', async () => {
  const opened = await openWith(env, { products: SHOP, categories: ['ابزار', 'برق'] });
  const { page } = opened;
  await page.evaluate(() => window.__tovrelin.history.setDeviceName('پیشخوان'));
  const keyOf = async (name) => (await byName(page, name)).key;
  const screw = await keyOf('پیچ');

  const steps = [
    ['edit', async () => {
      await openEdit(page, 'پیچ');
      await page.fill('#ePrice', '1200');
      await saveAndClose(page);
    }, (set) => assert.deepEqual(fieldsOf(set, screw), ['price:1000>1200'])],
    ['description', async () => {
      const box = await descriptionArea(page, 2);
      await box.fill('فولادی');
      for (let i = 0; i < 100 && (await newest(page)).op !== 'description'; i++) await new Promise((r) => setTimeout(r, 50));
    }, async (set) => assert.deepEqual(fieldsOf(set, await keyOf('مهره')), ['description:"">"فولادی"'])],
    ['group', () => page.evaluate(async () => {
      const { commitPatches, statusPatches } = window.__tovrelin.operations;
      await commitPatches(statusPatches(products.filter((p) => p.category === 'برق'), 'ناموجود', new Date().toISOString()), 'group-status');
    }), async (set) => {
      assert.equal(set.words, 'تغییر گروهی وضعیت');
      assert.deepEqual(fieldsOf(set, await keyOf('لامپ')), [`status:"${AV}">"${UN}"`]);
    }],
    ['undo', () => page.evaluate(() => window.__tovrelin.operations.undoLastGroupChange()),
      async (set) => assert.deepEqual(fieldsOf(set, await keyOf('لامپ')), [`status:"${UN}">"${AV}"`])],
    ['category-rename', () => page.evaluate(() => window.__tovrelin.storage.renameCategory('برق', 'روشنایی')), async (set) => {
      assert.deepEqual(fieldsOf(set, await keyOf('لامپ')), ['category:"برق">"روشنایی"']);
      assert.deepEqual(fieldsOf(set, '$categories'), ['categories:["ابزار","برق"]>["ابزار","روشنایی"]']);
    }],
    ['category-add', () => page.evaluate(() => window.__tovrelin.storage.addCategory('رنگ')),
      (set) => assert.deepEqual(fieldsOf(set, '$categories'), ['categories:["ابزار","روشنایی"]>["ابزار","روشنایی","رنگ"]'])],
    ['category-remove', () => page.evaluate(() => window.__tovrelin.storage.removeCategory('رنگ')),
      (set) => assert.equal(set.words, '«رنگ»')],
    ['settings', () => page.evaluate(() => window.__tovrelin.settings.saveSettings({ ...appSettings, storeName: 'ابزار امین' })),
      (set) => assert.deepEqual(fieldsOf(set, '$settings'), [`storeName:${JSON.stringify(SHOP_NAME_BEFORE)}>"ابزار امین"`])],
    ['ad-text', () => page.evaluate(() => {
      window.__tovrelin.operations.setAdText('حراج');
      window.__tovrelin.operations.flushAdTextChange();
    }), (set) => assert.deepEqual(fieldsOf(set, '$adText'), ['adText:"">"حراج"'])],
    ['import', async () => {
      const xlsx = await handMadeXlsx([['نام کالا', 'کد کالا', 'قیمت'], ['پیچ', 'P-1', 1500], ['میخ', 'N-1', 200]]);
      await importThroughPreview(page, 'list.xlsx', xlsx);
      await opened.dialogs.until(/./);
    }, async (set) => {
      assert.deepEqual(fieldsOf(set, screw), ['price:1200>1500']);
      const nail = await keyOf('میخ');
      assert.deepEqual(fieldsOf(set, nail).slice(0, 1), ['$exists:false>true']);
    }],
    ['remove', () => page.evaluate(() => window.__tovrelin.operations.removeProduct(products.find((p) => p.name === 'میخ'))),
      (set) => {
        assert.equal(set.words, '«میخ»');
        assert.ok(set.changes.some((c) => c.field === '$exists' && c.from === true && c.to === false));
        assert.ok(set.changes.some((c) => c.field === 'name' && c.from === 'میخ' && c.to === null), 'what it held is kept');
      }],
    ['clear', () => page.evaluate(() => window.__tovrelin.operations.clearAll()), (set) => {
      assert.equal(set.changes.filter((c) => c.field === '$exists').length, 3);
      assert.deepEqual(fieldsOf(set, '$adText'), ['adText:"حراج">""']);
    }],
    ['restore', () => page.evaluate((file) => window.__tovrelin.operations.restoreAll({ products: file, categories: null, settings: null, adText: null }), SHOP),
      (set) => {
        assert.equal(set.changes.filter((c) => c.field === '$exists' && c.to === true).length, 3);
        assert.ok(set.changes.some((c) => c.field === 'name' && c.to === 'لامپ'));
      }],
  ];
  const SHOP_NAME_BEFORE = await page.evaluate(() => appSettings.storeName);
  const seen = [];
  for (const [op, run, check] of steps) {
    await run();
    const set = await newest(page);
    assert.equal(set.op, op, `the newest change set after ${op}`);
    assert.deepEqual(set.device.name, 'پیشخوان', op);
    assert.match(set.at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z-[0-9a-z]{4}-[0-9a-f]{32}$/, op);
    assert.ok(!seen.length || set.at > seen[seen.length - 1], `${op}: stamped after the one before`);
    seen.push(set.at);
    await check(set);
  }
  const all = await page.evaluate(() => window.__tovrelin.history.allChangeSets());
  assert.deepEqual(all.map((s) => s.op).filter((op) => op !== 'tidy'), steps.map(([op]) => op), 'one change set each, in order');
  await opened.context.close();
});

test('the history window lists, filters by product and kind, and puts one entry back, asking when a later change touched the field', async () => {
  const opened = await openWith(env, { products: SHOP, categories: ['ابزار', 'برق'] });
  const { page } = opened;
  for (const price of ['1100', '1300']) {
    await openEdit(page, 'پیچ');
    await page.fill('#ePrice', price);
    await saveAndClose(page);
  }
  await openEdit(page, 'لامپ');
  await page.fill('#eName', 'لامپ LED');
  await saveAndClose(page);

  await page.getByRole('button', { name: 'تاریخچه تغییرات' }).click();
  const entries = page.locator('#historyList .history-entry');
  await entries.first().waitFor();
  assert.equal(await entries.count(), 3);
  const first = await entries.first().textContent();
  assert.match(first, /ویرایش کالا «لامپ LED»/);
  assert.match(first, /نام کالا: لامپ ← لامپ LED/);
  assert.match(first, /۱۴[۰-۹]{2}\/[۰-۹]{2}\//, 'the time in the Solar Hijri calendar');
  await page.selectOption('#historyOp', 'description');
  await page.waitForFunction(() => document.querySelectorAll('#historyList .history-entry').length === 0);
  await page.selectOption('#historyOp', '');
  await page.fill('#historyProduct', 'پيچ'); // Arabic yeh: the folding rule finds «پیچ»
  await page.press('#historyProduct', 'Enter');
  await page.waitForFunction(() => document.querySelectorAll('#historyList .history-entry').length === 2);
  assert.match(await page.textContent('#historySummary'), /کالای «پیچ»/);

  // The older of the two price changes was changed again later: asked, and No changes nothing.
  opened.dialogs.answer(false);
  await entries.nth(1).getByRole('button', { name: /بازگرداندن این تغییر/ }).click();
  const [asked] = await opened.dialogs.until(/دوباره تغییر کرده‌اند/);
  assert.match(asked, /«قیمت فروش»/);
  assert.equal((await byName(page, 'پیچ')).price, 1300);
  opened.dialogs.answer(true);
  await entries.nth(1).getByRole('button', { name: /بازگرداندن این تغییر/ }).click();
  await opened.dialogs.until(/دوباره تغییر کرده‌اند/);
  await page.waitForFunction(() => products.find((p) => p.name === 'پیچ').price === 1000);
  await page.waitForFunction(() => document.querySelectorAll('#historyList .history-entry').length === 3);
  assert.match(await entries.first().textContent(), /بازگرداندن یک تغییر/);
  await page.keyboard.press('Escape');

  // The newest change of the lamp has no later one: put back without a question, from the editor's own history.
  await openEdit(page, 'لامپ LED');
  await page.getByRole('button', { name: 'تاریخچه این کالا' }).click();
  await entries.first().waitFor();
  assert.equal(await entries.count(), 1);
  await entries.first().getByRole('button', { name: /بازگرداندن این تغییر/ }).click();
  await page.waitForFunction(() => products.some((p) => p.name === 'لامپ'));
  assert.deepEqual(opened.dialogs.seen, []);
  const stored = withoutKeys(await pageReadAll(page));
  assert.deepEqual(stored.map((p) => [p.name, p.price]), [['پیچ', 1000], ['مهره', 500], ['لامپ', 9000]]);
  await opened.context.close();
});

test('a backup of records at every bound restores whole; past a bound the editor and the description box refuse and say by how much', async () => {
  const long = (n) => 'ب'.repeat(n);
  const atBounds = { id: 1, sku: long(2000), name: long(2000), description: long(100000), category: long(2000), url: 'https://x.ir/' + long(9987), price: 999999999999999, status: AV, stock: 1 };
  const opened = await openWith(env, { products: [atBounds, { id: 2, name: 'پیچ', category: 'ابزار', status: AV, stock: 1 }] });
  const { page } = opened;
  const { name, buf } = await downloadFrom(page, 'پشتیبان اطلاعات');
  await page.evaluate(() => window.__tovrelin.operations.clearAll());
  await chooseFile(page, 'backupInput', name, buf, 'application/json');
  // Texts this long take the page's layout a while on a loaded machine.
  await opened.dialogs.until(/بازیابی با موفقیت انجام شد/, 60000);
  assert.deepEqual(withoutKeys(await pageReadAll(page)).map((p) => JSON.stringify(p)), JSON.parse(buf.toString('utf8')).products.map(({ key, ...p }) => JSON.stringify(p)));

  await openEdit(page, 'پیچ');
  await page.fill('#eName', long(2001));
  await page.getByRole('button', { name: 'ذخیره', exact: true }).click();
  const [refused] = await opened.dialogs.until(/کالا ذخیره نشد/);
  assert.equal(refused, 'کالا ذخیره نشد: «نام کالا» ۱ نویسه بلندتر از حد مجاز (۲٬۰۰۰ نویسه) است.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'eName');
  await page.keyboard.press('Escape');

  const box = await descriptionArea(page, 2);
  await box.evaluate((el, text) => { el.value = text; el.dispatchEvent(new Event('input', { bubbles: true })); }, long(100003));
  const typed = (await opened.dialogs.until(/ذخیره توضیحات/)).find((m) => /ذخیره توضیحات/.test(m));
  assert.equal(typed, 'خطا در ذخیره توضیحات: «توضیحات» ۳ نویسه بلندتر از حد مجاز (۱۰۰٬۰۰۰ نویسه) است؛ ذخیره نشد.');
  await new Promise((r) => setTimeout(r, 700));
  assert.equal((await pageReadAll(page)).find((p) => p.id === 2).description, undefined, 'nothing stored');
  await opened.context.close();
});
