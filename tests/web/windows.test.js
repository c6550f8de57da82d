'use strict';

// Several windows of one browser at once: one holds the data, the others
// show the list (read again after each change) under a notice, refuse
// changes, and take the data over on request. Nothing is lost, nothing is
// duplicated, no two products get one id.

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openWith, chooseFile, importThroughPreview, handMadeXlsx } = require('./sheets-helpers');
const { productModal, categoryModal, saveAndClose, pressSave, productRow } = require('./editor-helpers');
const { openAnotherWindow, storedState, shownState, waitUntil, noticeShown } = require('./safety-helpers');
const { SETTINGS_KEY, CATEGORY_KEY, reloadReady } = require('./data-helpers');
const { descriptionArea, shownDescription } = require('./list-helpers');

const env = usePage();

const AV = 'موجود';
const PASSIVE = 'Tovrelin در پنجره دیگری باز است';
const WAITING = 'در انتظار پنجره دیگر Tovrelin';
const USE_HERE = 'استفاده در این پنجره';
const REMOVED_ELSEWHERE = 'این کالا در پنجره دیگری حذف شده است. به‌عنوان کالای جدید ذخیره شود؟';
const CHANGED_ELSEWHERE = 'این کالا پس از باز شدن ویرایشگر در پنجره دیگری تغییر کرده است. تغییرات شما جای آن را بگیرد؟';

const SHOP = [
  { id: 1, name: 'پیچ', category: 'ابزار', price: 100, status: AV, description: '' },
  { id: 2, name: 'مهره', category: 'ابزار', price: 200, status: AV, description: '' },
  { id: 3, name: 'لامپ', category: 'برق', price: 300, status: AV, description: '' },
];

function openShop(records = SHOP) {
  return openWith(env, { products: records, categories: ['ابزار', 'برق'] });
}

async function addProduct(page, name) {
  await page.locator('#listTools').getByRole('button', { name: '+ محصول جدید' }).click();
  await productModal(page).waitFor({ state: 'visible' });
  await page.fill('#eName', name);
  await saveAndClose(page);
}

async function openEditor(page, name) {
  await productRow(page, name).getByRole('button', { name: 'ویرایش' }).click();
  await productModal(page).waitFor({ state: 'visible' });
}

async function takeOver(page) {
  await page.getByRole('button', { name: USE_HERE }).click();
  await waitUntil(async () => (await noticeShown(page)) === null, 'the window to take the data over');
}

async function removeProduct(page, name) {
  await productRow(page, name).getByRole('button', { name: 'حذف' }).click();
  await waitUntil(async () => !(await shownState(page)).rows.includes(name), `${name} to go`);
}

// Every window shows what is stored, and the same.
async function allShowTheStore(pages) {
  const names = (await storedState(pages[0])).products.map((p) => p.name).sort();
  await waitUntil(async () => {
    for (const page of pages) {
      const shown = await shownState(page);
      if (JSON.stringify([...shown.rows].sort()) !== JSON.stringify(names)) return false;
    }
    return true;
  }, 'every window to show the stored list ' + JSON.stringify(names));
  const shown = await Promise.all(pages.map(shownState));
  for (const s of shown.slice(1)) assert.deepEqual(s, shown[0]);
  return names;
}

test('a second window takes the data over; adds in both keep distinct ids; the other window refuses changes', async () => {
  const { context, page: a, dialogs } = await openShop([]);
  await addProduct(a, 'از پنجره اول');
  const b = await openAnotherWindow(env, context);
  assert.equal(await noticeShown(a), PASSIVE);
  assert.equal(await noticeShown(b), null);
  assert.deepEqual((await shownState(b)).rows, ['از پنجره اول']);

  await addProduct(b, 'از پنجره دوم');
  await b.type('#adText', 'تبلیغ دوم');
  await waitUntil(async () => (await shownState(a)).adText === 'تبلیغ دوم', 'the first window to show the ad text');
  await allShowTheStore([a, b]);
  // Neither the page's own writes nor a click get through in the other window.
  const refused = await a.evaluate(() => saveOne({ id: 99, name: 'x' }).then(() => 'written', (e) => e.message));
  assert.match(refused, /این پنجره اکنون فعال نیست/);
  await assert.rejects(a.locator('#listTools').getByRole('button', { name: '+ محصول جدید' }).click({ timeout: 700 }));

  await takeOver(a);
  assert.equal(await noticeShown(b), PASSIVE);
  await addProduct(a, 'باز از پنجره اول');
  assert.deepEqual((await storedState(a)).products.map((p) => [p.id, p.name]),
    [[1, 'از پنجره اول'], [2, 'از پنجره دوم'], [3, 'باز از پنجره اول']]);
  await allShowTheStore([a, b]);
  assert.deepEqual(dialogs.seen, []);
  assert.deepEqual([a.errors, b.dialogSeen], [[], []]);
  await context.close();
});

test('a description waiting for its delayed save is written before another window takes the data', async () => {
  const { context, page: a, dialogs } = await openShop();
  // The delayed save would otherwise come first whenever the other window is slow to open.
  await a.evaluate(() => {
    const later = window.setTimeout;
    window.setTimeout = (run, delay, ...rest) => later(run, delay === 450 ? 600000 : delay, ...rest);
  });
  await (await descriptionArea(a, 1)).fill('نوشته پیش از واگذاری');
  const b = await openAnotherWindow(env, context);
  assert.equal((await storedState(b)).products.find((p) => p.id === 1).description, 'نوشته پیش از واگذاری');
  assert.equal(await shownDescription(b, 1), 'نوشته پیش از واگذاری');
  assert.deepEqual(dialogs.seen, []);
  await context.close();
});

test('add and type in one window, then delete and import, restore or clear in the other: only what the operation replaces goes', async () => {
  const workbook = await handMadeXlsx([['نام کالا', 'قیمت فروش'], ['لامپ', 350], ['کابل', 50]]);
  const cases = [
    ['import', (b) => importThroughPreview(b, 'list.xlsx', workbook), ['تازه', 'لامپ', 'کابل', 'پیچ']],
    ['restore', (b) => chooseFile(b, 'backupInput', 'b.json', Buffer.from('[{"id":1,"name":"بازیابی‌شده"}]'), 'application/json'), ['بازیابی‌شده']],
    ['clear', (b) => b.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click(), []],
  ];
  for (const [what, operate, expected] of cases) {
    const { context, page: a } = await openShop();
    await addProduct(a, 'تازه');
    // Typed, and not yet saved when the other window opens.
    await (await descriptionArea(a, 1)).fill('نوشته در پنجره اول');
    const b = await openAnotherWindow(env, context);
    await removeProduct(b, 'مهره');
    await operate(b);
    await waitUntil(async () => b.dialogSeen.some((m) => /^(ورود اطلاعات انجام شد|بازیابی با موفقیت|کلیه اطلاعات)/.test(m)), what);
    const names = await allShowTheStore([a, b]);
    assert.deepEqual(names, [...expected].sort(), what);
    const stored = (await storedState(b)).products;
    if (what === 'import') {
      assert.equal(stored.find((p) => p.name === 'پیچ').description, 'نوشته در پنجره اول', what);
      assert.equal(stored.find((p) => p.name === 'لامپ').price, 350, what);
      assert.equal(new Set(stored.map((p) => p.id)).size, stored.length, `${what}: distinct ids`);
    }
    for (const page of [a, b]) {
      await reloadReady(page);
    }
    assert.deepEqual(await allShowTheStore([a, b]), [...expected].sort(), `${what}, after reloads`);
    await context.close();
  }
});

test('an editor open on a product removed or changed in another window says so before saving', async () => {
  const { context, page: a, dialogs } = await openShop();
  await openEditor(a, 'پیچ');
  await a.fill('#eName', 'پیچ نو');
  const b = await openAnotherWindow(env, context);
  await removeProduct(b, 'پیچ');
  await takeOver(a);
  assert.ok(await productModal(a).isVisible(), 'the editor stayed open with what was typed');

  dialogs.answer(false);
  await productModal(a).getByRole('button', { name: 'ذخیره', exact: true }).click();
  assert.deepEqual(await dialogs.until(/حذف شده است/), [REMOVED_ELSEWHERE]);
  assert.ok(await productModal(a).isVisible());
  assert.deepEqual((await storedState(a)).products.map((p) => p.name), ['مهره', 'لامپ'], 'nothing written');
  await saveAndClose(a);
  assert.deepEqual(await dialogs.until(/حذف شده است/), [REMOVED_ELSEWHERE]);
  assert.deepEqual((await storedState(a)).products.map((p) => [p.id, p.name]), [[2, 'مهره'], [3, 'لامپ'], [4, 'پیچ نو']]);

  // Changed elsewhere: the user chooses.
  await openEditor(a, 'مهره');
  await a.fill('#eDescription', 'از پنجره اول');
  await takeOver(b);
  await openEditor(b, 'مهره');
  await b.fill('#ePrice', '250');
  await saveAndClose(b);
  await takeOver(a);
  dialogs.answer(false);
  await productModal(a).getByRole('button', { name: 'ذخیره', exact: true }).click();
  assert.deepEqual(await dialogs.until(/تغییر کرده است/), [CHANGED_ELSEWHERE]);
  let nut = (await storedState(a)).products.find((p) => p.id === 2);
  assert.deepEqual([nut.price, nut.description], [250, ''], 'the other window\'s change stays');
  await saveAndClose(a);
  assert.deepEqual(await dialogs.until(/تغییر کرده است/), [CHANGED_ELSEWHERE]);
  nut = (await storedState(a)).products.find((p) => p.id === 2);
  assert.equal(nut.description, 'از پنجره اول');
  await allShowTheStore([a, b]);
  await context.close();
});

test('a window that opens while the other waits for an answer waits too, then reads the finished result', async () => {
  const { context, page: a } = await openShop();
  a.removeAllListeners('dialog');
  const held = [];
  a.on('dialog', (d) => held.push(d));
  await chooseFile(a, 'backupInput', 'b.json', Buffer.from('[{"id":7,"name":"از فایل"}]'), 'application/json');
  await waitUntil(() => held.length === 1, 'the restore question');

  const b = await context.newPage();
  b.on('dialog', (d) => d.accept());
  await b.goto(env.appUrl);
  await waitUntil(async () => (await noticeShown(b)) === WAITING, 'the waiting notice', 5000);
  assert.equal(await b.getByRole('button', { name: USE_HERE }).isVisible(), false, 'nothing to press while waiting');
  assert.equal(await b.evaluate(() => window.__tovrelinReady), undefined);

  await held[0].accept();
  await waitUntil(() => held.length === 2, 'the restore to finish');
  assert.equal(held[1].message(), 'بازیابی با موفقیت انجام شد.');
  await held[1].accept();
  await b.waitForFunction(() => window.__tovrelinReady === true);
  assert.equal(await noticeShown(b), null);
  assert.deepEqual((await shownState(b)).rows, ['از فایل']);
  assert.equal(await noticeShown(a), PASSIVE);
  await context.close();
});

test('settings saved in two windows keep both changes', async () => {
  const { context, page: a } = await openShop();
  await a.getByRole('button', { name: 'تنظیمات فروشگاه' }).click();
  await a.fill('#sStoreName', 'فروشگاه اول');
  const b = await openAnotherWindow(env, context);
  await b.getByRole('button', { name: 'تنظیمات فروشگاه' }).click();
  await b.fill('#sPhone', '0912');
  await b.locator('#settingsModal').getByRole('button', { name: 'ذخیره' }).click();
  await waitUntil(async () => JSON.parse(await b.evaluate((k) => localStorage.getItem(k), SETTINGS_KEY)).phone === '0912', 'the phone');
  await takeOver(a);
  await a.locator('#settingsModal').getByRole('button', { name: 'ذخیره' }).click();
  await a.locator('#settingsModal').waitFor({ state: 'hidden' });
  const saved = JSON.parse(await a.evaluate((k) => localStorage.getItem(k), SETTINGS_KEY));
  assert.deepEqual([saved.storeName, saved.phone], ['فروشگاه اول', '0912']);
  await context.close();
});

// The category manager of a window: a row's name field and its buttons.
function categoryRow(page, name) {
  return page.locator('#categoryList .category-item').filter({ has: page.locator(`input[value="${name}"]`) });
}

async function inCategoryManager(page, act) {
  await page.getByRole('button', { name: 'مدیریت دسته‌ها' }).click();
  await categoryModal(page).waitFor({ state: 'visible' });
  await act();
  await categoryModal(page).getByRole('button', { name: 'بستن' }).click();
  await categoryModal(page).waitFor({ state: 'hidden' });
}

const CATEGORY_REMOVED = 'دسته‌بندی «رنگ» در پنجره دیگری حذف شده است. کالا در همین دسته‌بندی ذخیره شود؟';

test('an open editor follows a category renamed in another window, and asks before saving into one removed there', async () => {
  const { context, page: a, dialogs } = await openWith(env, { products: SHOP, categories: ['ابزار', 'برق', 'رنگ'] });
  await openEditor(a, 'لامپ');
  await a.fill('#ePrice', '350');
  const b = await openAnotherWindow(env, context);
  await inCategoryManager(b, async () => {
    await categoryRow(b, 'برق').locator('input').fill('برقی');
    await categoryRow(b, 'برق').getByRole('button', { name: 'تغییر نام' }).click();
    await categoryRow(b, 'برقی').waitFor();
  });
  await waitUntil(async () => (await a.inputValue('#eCat')) === 'برقی', 'the editor to follow the rename');
  await takeOver(a);
  await saveAndClose(a);
  const lamp = (await storedState(a)).products.find((p) => p.id === 3);
  assert.deepEqual([lamp.category, lamp.price], ['برقی', 350]);
  assert.deepEqual(dialogs.seen, [], 'a rename is no change to ask about');

  // A new product, its category removed elsewhere: kept, marked, and asked about.
  await a.getByRole('button', { name: '+ محصول جدید' }).click();
  await productModal(a).waitFor({ state: 'visible' });
  await a.fill('#eName', 'رنگ سفید');
  await a.selectOption('#eCat', 'رنگ');
  await takeOver(b);
  await inCategoryManager(b, async () => {
    await categoryRow(b, 'رنگ').getByRole('button', { name: 'حذف' }).click();
    await categoryRow(b, 'رنگ').waitFor({ state: 'detached' });
  });
  await waitUntil(async () => !(await storedState(a)).local[CATEGORY_KEY].includes('رنگ'), 'the removal');
  await takeOver(a);
  assert.equal(await a.inputValue('#eCat'), 'رنگ', 'never another category in its place');
  assert.equal(await a.locator('#eCat option:checked').textContent(), 'رنگ (در پنجره دیگری حذف شده است)');
  dialogs.answer(false);
  await pressSave(a);
  assert.deepEqual(await dialogs.until(/حذف شده است/), [CATEGORY_REMOVED]);
  assert.ok(await productModal(a).isVisible());
  assert.equal((await storedState(a)).products.length, 3, 'nothing written');
  await saveAndClose(a);
  assert.deepEqual(await dialogs.until(/حذف شده است/), [CATEGORY_REMOVED]);
  const paint = (await storedState(a)).products.find((p) => p.name === 'رنگ سفید');
  assert.equal(paint.category, 'رنگ');
  assert.deepEqual([a.errors, b.dialogSeen], [[], ['دسته‌بندی «رنگ» حذف شود؟']]);
  await context.close();
});

const HELD_NOTICE = 'توضیحاتی که پس از رفتن اطلاعات به پنجره دیگر در این پنجره نوشتید هنوز ذخیره نشده است. با «استفاده در این پنجره» ذخیره می‌شود.';

// Keys typed in the window that gave the data away, before and after the
// other window changed the data (and this one read them again).
async function typeAcrossHandOver(a, b) {
  await a.keyboard.type('پیش');
  await a.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  await a.keyboard.type(' و پس');
  await addProduct(b, 'تازه');
  await waitUntil(async () => (await shownState(a)).rows.includes('تازه'), 'the first window to read the change');
  await a.keyboard.type('تر');
}

test('a description typed after the data went to another window stays, marked unsaved, and is saved on taking them back', async () => {
  const { context, page: a, dialogs } = await openShop();
  await (await descriptionArea(a, 1)).type('نوشته ');
  const b = await openAnotherWindow(env, context);
  await typeAcrossHandOver(a, b);
  assert.equal(await shownDescription(a, 1), 'نوشته پیش و پستر', 'no key lost, the box not reverted');
  assert.equal(await a.evaluate(() => document.activeElement.dataset.id), '1', 'the box kept the focus');
  const box = a.locator('#rows .inline-desc[data-id="1"]');
  assert.match(await box.getAttribute('class'), /\bunsaved\b/);
  assert.match(await box.getAttribute('aria-description'), /^ذخیره نشده/);
  assert.equal(await a.locator('#windowNoticeHeld').textContent(), HELD_NOTICE);
  assert.ok(await a.locator('#windowNoticeHeld').isVisible());
  assert.equal((await storedState(b)).products.find((p) => p.id === 1).description, 'نوشته ', 'B has what was written before');
  // Whether closing the window would ask first.
  const closingAsks = (page) => page.evaluate(() => {
    const ev = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(ev);
    return ev.defaultPrevented;
  });
  assert.equal(await closingAsks(a), true, 'closing asks while a text is held');
  assert.equal(await closingAsks(b), false);

  await takeOver(a);
  await waitUntil(async () => (await storedState(a)).products.find((p) => p.id === 1).description === 'نوشته پیش و پستر',
    'the held text to be saved');
  assert.doesNotMatch(await box.getAttribute('class'), /\bunsaved\b/);
  assert.equal(await a.locator('#windowNoticeHeld').isVisible(), false);
  assert.equal(await closingAsks(a), false, 'nothing held once saved');
  await waitUntil(async () => (await shownDescription(b, 1)) === 'نوشته پیش و پستر', 'the other window to show it');
  assert.deepEqual([dialogs.seen, a.errors, b.dialogSeen], [[], [], []]);
  await context.close();
});

test('a description typed after the data went away, for a product the other window then removed, is shown when it cannot be saved', async () => {
  const { context, page: a, dialogs } = await openShop();
  await (await descriptionArea(a, 1)).type('نوشته ');
  const b = await openAnotherWindow(env, context);
  await a.keyboard.type('پس');
  await waitUntil(async () => (await a.locator('#windowNoticeHeld').isVisible()), 'the unsaved text to be noticed');
  await removeProduct(b, 'پیچ');
  await waitUntil(async () => !(await shownState(a)).rows.includes('پیچ'), 'the removal to reach the first window');
  await takeOver(a);
  assert.deepEqual(await dialogs.until(/ذخیره نشد/),
    ['توضیحاتی که برای کالای «پیچ» نوشتید ذخیره نشد، چون این کالا در پنجره دیگری حذف شده است:\nنوشته پس']);
  assert.deepEqual((await storedState(a)).products.map((p) => p.name), ['مهره', 'لامپ']);
  await context.close();
});

test('keys typed in the editor after the data went to another window stay in it for the save', async () => {
  const { context, page: a, dialogs } = await openShop();
  await openEditor(a, 'پیچ');
  await a.focus('#eDescription');
  const b = await openAnotherWindow(env, context);
  await typeAcrossHandOver(a, b);
  assert.equal(await a.inputValue('#eDescription'), 'پیش و پستر');
  await takeOver(a);
  await saveAndClose(a);
  assert.equal((await storedState(a)).products.find((p) => p.id === 1).description, 'پیش و پستر');
  assert.deepEqual(dialogs.seen, []);
  await context.close();
});
