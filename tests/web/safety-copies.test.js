'use strict';

// Safety copies: taken before an import, a restore, a group change; the undo
// notice puts the data back exactly (pictures, settings, ad text); the window
// lists them and restores any; ten are kept; clearing keeps one copy of
// what it cleared, and the window can remove every copy.

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openWith, chooseFile, importThroughPreview, handMadeXlsx, watchDialogs } = require('./sheets-helpers');
const { storedState, shownState, waitUntil } = require('./safety-helpers');
const { reloadReady, seedThroughPage } = require('./data-helpers');

const env = usePage();

const AV = 'موجود';
const PICTURE_A = 'data:image/jpeg;base64,' + 'A'.repeat(4000);
const PICTURE_B = 'data:image/jpeg;base64,' + 'B'.repeat(6000);
const SHOP = [
  { id: 1, imageName: 'a.jpg', imageData: PICTURE_A, name: 'پیچ', category: 'ابزار', price: 100, status: AV, extra: { kept: [1] } },
  { id: 2, imageName: 'b.jpg', imageData: PICTURE_B, name: 'مهره', category: 'ابزار', price: 200, status: AV },
  { id: 5, imageName: 'a2.jpg', imageData: PICTURE_A, name: 'لامپ', category: 'برق', price: 300, status: AV },
];
const SETTINGS = { storeName: 'فروشگاه نمونه', currency: 'toman', color: '#aa0000', logoData: 'data:image/png;base64,AAAA' };

function openShop() {
  return openWith(env, { products: SHOP, categories: ['ابزار', 'برق', 'بی‌کالا'], settings: SETTINGS, adText: 'تبلیغ نمونه' });
}

function undoNotice(page) {
  return page.evaluate(() => {
    const notice = document.getElementById('undoNotice');
    return notice.hidden ? null : document.getElementById('undoNoticeText').textContent;
  });
}

// An import says what it changed and offers its undo in its own notice.
function importNotice(page) {
  return page.evaluate(() => {
    const text = document.querySelector('#notices .notice[data-kind="import"] .notice-text');
    return text ? text.textContent : null;
  });
}

async function undo(page, dialogs, noticeText = undoNotice) {
  await page.getByRole('button', { name: 'بازگرداندن', exact: true }).click();
  const seen = await dialogs.until(/بازگردانده شود/);
  await waitUntil(async () => /بازگردانده شد\.$/.test(await noticeText(page) || ''), 'the undo to finish');
  return seen;
}

// The copies window's rows: [time, reason, count].
async function copiesListed(page) {
  await page.getByRole('button', { name: 'نسخه‌های ایمنی' }).click();
  await page.locator('#copiesModal').waitFor({ state: 'visible' });
  return page.$$eval('#copiesList .copy-row', (rows) => rows.map((r) => [...r.children].slice(0, 3).map((c) => c.textContent)));
}

function storedPictureCount(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('tovrelin_safety_copies');
    req.onsuccess = () => {
      const count = req.result.transaction('pictures').objectStore('pictures').count();
      count.onsuccess = () => { req.result.close(); resolve(count.result); };
      count.onerror = () => reject(count.error);
    };
  }));
}

test('undo after an import and a restore gives back the data exactly, pictures, settings and ad text included', async () => {
  const { context, page, dialogs } = await openShop();
  const before = await storedState(page);
  const shownBefore = await shownState(page);
  // An import's undo puts back what it changed; a restore's puts the copy back.
  const IMPORT_UNDO = 'تغییرهای ورود از Excel بازگردانده شود؟ قیمت‌ها و دیگر خانه‌هایی که این ورود تغییر داد برمی‌گردند '
    + 'و کالاهایی که افزود حذف می‌شوند؛ ویرایش‌هایی که پس از آن کرده‌اید می‌مانند. اطلاعات فعلی هم در نسخه‌های ایمنی نگه داشته می‌شود.';
  const questions = { import: IMPORT_UNDO, restore: 'اطلاعات پیش از بازیابی اطلاعات بازگردانده شود؟ اطلاعات فعلی هم در نسخه‌های ایمنی نگه داشته می‌شود.' };
  const operations = [
    ['import', 'ورود از Excel', async () => {
      await importThroughPreview(page, 'l.xlsx', await handMadeXlsx([['نام کالا', 'قیمت فروش'], ['پیچ', 150], ['کابل', 50]]));
      await dialogs.until(/^ورود اطلاعات انجام شد/);
    }],
    ['restore', 'بازیابی اطلاعات', async () => {
      await chooseFile(page, 'backupInput', 'b.json', Buffer.from(JSON.stringify({ categories: ['X'], products: [{ id: 9, name: 'دیگر' }] })), 'application/json');
      await dialogs.until(/^بازیابی با موفقیت/);
    }],
  ];
  for (const [what, words, operate] of operations) {
    await operate();
    assert.notDeepEqual((await storedState(page)).products, before.products, `${what} changed the data`);
    const noticeText = what === 'import' ? importNotice : undoNotice;
    assert.equal(await noticeText(page), `${what === 'import' ? 'ورود از Excel: قیمت ۱ کالا تغییر کرد و ۱ کالای جدید اضافه شد. ' : ''}`
      + `اطلاعات پیش از ${words} در نسخه‌های ایمنی نگه داشته شد.`, what);
    if (what === 'import') assert.equal(await undoNotice(page), null, 'one notice after an import');
    assert.deepEqual(await undo(page, dialogs, noticeText), [questions[what]], what);
    assert.deepEqual(await storedState(page), before, `${what}: stored data after undo`);
    assert.deepEqual(await shownState(page), shownBefore, `${what}: the page after undo`);
    assert.equal(await page.evaluate(() => appSettings.storeName), SETTINGS.storeName, what);
    assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)', what);
  }
  await reloadReady(page);
  assert.deepEqual(await storedState(page), before, 'after a reload');

  // Each operation and each undo made a copy: the undo's copies hold the data the undo replaced.
  const rows = await copiesListed(page);
  assert.deepEqual(rows.map((r) => r[1]), [
    'پیش از بازگردانی نسخه ایمنی', 'پیش از بازیابی اطلاعات', 'پیش از بازگرداندن ورود از Excel', 'پیش از ورود از Excel',
  ]);
  assert.deepEqual(rows.map((r) => r[2]), ['۱ کالا', '۳ کالا', '۴ کالا', '۳ کالا']);
  assert.ok(rows.every((r) => /^[۰-۹]{4}\/[۰-۹]{1,2}\/[۰-۹]{1,2}[،,]\u200f? [۰-۹]{1,2}:[۰-۹]{2}:[۰-۹]{2}$/.test(r[0])), rows[0][0]);
  assert.match(await page.textContent('#copiesSummary'), /^۴ نسخه، حدود [۰-۹٫]+ کیلوبایت از فضای مرورگر$/);
  assert.equal(await storedPictureCount(page), 2, 'a picture held by several copies is stored once');
  await context.close();
});

// A group change has an undo of its own (it keeps later edits); its safety
// copy gives back the whole data as they were before it.
test('a group price change takes a safety copy first, which gives back the data before it', async () => {
  const { context, page, dialogs } = await openShop();
  const before = await storedState(page);
  await page.locator('.toolbar').getByRole('button', { name: 'تغییر گروهی قیمت', exact: true }).click();
  await page.fill('#bulkValue', '۱۰');
  await page.getByRole('button', { name: 'اعمال تغییر' }).click();
  await page.locator('.notice', { hasText: 'قیمت ۳ کالا تغییر کرد' }).waitFor();
  assert.deepEqual((await storedState(page)).products.map((p) => p.price), [110, 220, 330]);

  const rows = await copiesListed(page);
  assert.deepEqual(rows.map((r) => [r[1], r[2]]), [['پیش از تغییر گروهی قیمت', '۳ کالا']]);
  await page.locator('#copiesList').getByRole('button', { name: 'بازگردانی' }).click();
  await dialogs.until(/جایگزین شود/);
  await page.locator('#copiesModal').waitFor({ state: 'hidden' });
  const after = await storedState(page);
  assert.deepEqual(after, before);
  await context.close();
});

test('the copies window restores a copy after one confirmation; the data it replaces become a copy', async () => {
  const { context, page, dialogs } = await openShop();
  const before = await storedState(page);
  await chooseFile(page, 'backupInput', 'b.json', Buffer.from('[{"id":9,"name":"دیگر"}]'), 'application/json');
  await dialogs.until(/^بازیابی با موفقیت/);
  await page.locator('#undoClose').click();
  const afterRestore = await storedState(page);

  assert.equal((await copiesListed(page)).length, 1);
  dialogs.answer(false);
  await page.locator('#copiesList').getByRole('button', { name: 'بازگردانی' }).click();
  const [question] = await dialogs.until(/جایگزین شود/);
  assert.match(question, /^اطلاعات فعلی با نسخه ایمنی .+ \(پیش از بازیابی اطلاعات، ۳ کالا\) جایگزین شود؟/);
  assert.deepEqual(await storedState(page), afterRestore, 'a dismissed question changes nothing');

  await page.locator('#copiesList').getByRole('button', { name: 'بازگردانی' }).click();
  await dialogs.until(/جایگزین شود/);
  await page.locator('#copiesModal').waitFor({ state: 'hidden' });
  assert.deepEqual(await storedState(page), before);
  assert.match(await undoNotice(page), /^نسخه ایمنی بازگردانده شد\. اطلاعات پیش از بازگردانی نسخه ایمنی/);
  const rows = await copiesListed(page);
  assert.deepEqual(rows.map((r) => [r[1], r[2]]), [['پیش از بازگردانی نسخه ایمنی', '۱ کالا'], ['پیش از بازیابی اطلاعات', '۳ کالا']]);
  await context.close();
});

test('ten copies are kept, newest first, with only the pictures they hold; clearing keeps one copy, undone from the window; all copies can be removed', async () => {
  const { context, page, dialogs } = await openShop();
  // Twelve group changes, each with a new picture on product 2.
  await page.evaluate(async () => {
    const { takeSafetyCopy } = window.__tovrelin.safetyCopies;
    for (let i = 1; i <= 12; i++) {
      await takeSafetyCopy('group-delete');
      products[1].imageData = 'data:image/jpeg;base64,' + String(i).repeat(3000);
      products[1].price = i;
      await saveAll(products);
    }
  });
  const rows = await copiesListed(page);
  assert.equal(rows.length, 10);
  assert.ok(rows.every((r) => r[1] === 'پیش از حذف گروهی کالاها' && r[2] === '۳ کالا'));
  const kept = await page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('tovrelin_safety_copies');
    req.onsuccess = () => {
      const all = req.result.transaction('copyData').objectStore('copyData').getAll();
      all.onsuccess = () => {
        req.result.close();
        resolve(all.result.sort((x, y) => y.id - x.id).map((copy) => copy.products[1].price));
      };
    };
  }));
  assert.deepEqual(kept, [11, 10, 9, 8, 7, 6, 5, 4, 3, 2], 'the prices that products 2 had before changes 3 to 12');
  // Kept copies hold picture A, and product 2's pictures from changes 2 to 11.
  assert.equal(await storedPictureCount(page), 11);

  await page.locator('#closeCopies').click();
  const beforeClearing = await storedState(page);
  await page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();
  const asked = await dialogs.until(/^کلیه اطلاعات برنامه پاک شد/);
  assert.match(asked[1], /یک نسخه ایمنی .*«نسخه‌های ایمنی»/, 'the final question says the one copy stays, and where');
  assert.deepEqual((await storedState(page)).products, []);
  assert.match(await undoNotice(page), /اطلاعات پیش از پاک کردن همه در نسخه‌های ایمنی نگه داشته شد/);
  const left = await copiesListed(page);
  assert.deepEqual(left.map((r) => [r[1], r[2]]), [['پیش از پاک کردن همه', '۳ کالا']]);
  assert.equal(await storedPictureCount(page), 2, 'picture A and product 2\'s last picture');

  await page.locator('#copiesList button[data-index="0"]').click();
  await page.locator('#copiesModal').waitFor({ state: 'hidden' });
  await dialogs.until(/جایگزین شود/);
  for (const when of ['after the undo', 'after a reload']) {
    assert.deepEqual(await storedState(page), beforeClearing, when);
    await reloadReady(page);
  }

  assert.equal((await copiesListed(page)).length, 2, 'the copy, and the cleared data kept by its restore');
  dialogs.answer(false);
  await page.getByRole('button', { name: 'حذف همه نسخه‌ها' }).click();
  await dialogs.until(/همه نسخه‌های ایمنی حذف شود/);
  assert.equal((await page.$$('#copiesList .copy-row')).length, 2, 'No keeps them');
  await page.getByRole('button', { name: 'حذف همه نسخه‌ها' }).click();
  await dialogs.until(/همه نسخه‌های ایمنی حذف شود/);
  await waitUntil(async () => (await page.textContent('#copiesList')) === 'هنوز نسخه ایمنی‌ای ساخته نشده است.', 'the copies to go');
  assert.equal(await storedPictureCount(page), 0);
  assert.equal(await page.locator('#dropAllCopies').isHidden(), true);
  await context.close();
});

test('a copy reads only the pictures the copies do not hold yet, and still gives every picture back', async () => {
  const { context, page } = await openShop();
  // Every read of the shop's stored pictures, by product id where one is asked for.
  await page.evaluate(() => {
    window.pictureReads = [];
    for (const method of ['get', 'getAll', 'openCursor']) {
      const original = IDBObjectStore.prototype[method];
      IDBObjectStore.prototype[method] = function (...args) {
        if (this.name === 'pictures' && this.transaction.db.name === 'tovrelin_v150') window.pictureReads.push(method === 'get' ? args[0] : method);
        return original.apply(this, args);
      };
    }
  });
  const copy = () => page.evaluate(async () => {
    window.pictureReads.length = 0;
    const id = await window.__tovrelin.safetyCopies.takeSafetyCopy('group');
    return { id, reads: window.pictureReads.slice() };
  });
  // The page's idle work (the pictures' copies) may read pictures meanwhile;
  // a copy that reads what the copies hold would read them every time.
  const copyReadingNothing = async () => {
    const seen = [];
    for (let attempt = 0; attempt < 4; attempt++) {
      const { reads } = await copy();
      if (!reads.length) return [];
      seen.push(reads);
      await page.waitForTimeout(500);
    }
    return seen;
  };
  await copy();
  assert.deepEqual(await copyReadingNothing(), [], 'nothing read when the copies hold every picture');

  const PICTURE_C = 'data:image/jpeg;base64,' + 'C'.repeat(5000);
  await page.evaluate(async (picture) => {
    const p = window.__tovrelin.store.products.find((x) => x.id === 2);
    await window.__tovrelin.storage.saveOne({ ...p, imageData: picture });
  }, PICTURE_C);
  const { id, reads } = await copy();
  assert.ok(reads.includes(2), 'the new picture is read');
  assert.deepEqual(await copyReadingNothing(), [], 'and then held');

  await page.evaluate((id) => window.__tovrelin.safetyCopies.restoreSafetyCopy(id), id);
  assert.deepEqual((await storedState(page)).products.map((p) => p.imageData), [PICTURE_A, PICTURE_C, PICTURE_A]);
  await context.close();
});

test('when no copy can be made the user is asked: no leaves the data untouched, yes goes on without one', async () => {
  const { context, page, dialogs } = await openShop();
  const before = await storedState(page);
  await page.evaluate(() => {
    const open = indexedDB.open.bind(indexedDB);
    indexedDB.open = (name, ...rest) => {
      if (name === 'tovrelin_safety_copies') throw new DOMException('no room', 'QuotaExceededError');
      return open(name, ...rest);
    };
  });
  const workbook = await handMadeXlsx([['نام کالا', 'قیمت فروش'], ['پیچ', 999]]);
  const question = 'نسخه ایمنی ساخته نشد: فضای ذخیره‌سازی مرورگر پر است.\nبدون نسخه ایمنی ادامه می‌دهید؟';
  dialogs.answer(false);
  await importThroughPreview(page, 'l.xlsx', workbook);
  assert.deepEqual(await dialogs.until(/^خطا در ورود فایل Excel/),
    [question, 'خطا در ورود فایل Excel: کار انجام نشد و اطلاعات تغییری نکرد.']);
  assert.deepEqual(await storedState(page), before);

  dialogs.answer(true);
  await importThroughPreview(page, 'l2.xlsx', workbook);
  assert.deepEqual((await dialogs.until(/^ورود اطلاعات انجام شد/))[0], question);
  // The shop works in toman and the title names no unit: 999 toman.
  assert.equal((await storedState(page)).products[0].price, 9990);
  assert.equal(await undoNotice(page), null, 'nothing to undo with');
  await context.close();
});

test('the undo notice never covers a window: at 1366×768 the editor\'s Save is reachable while it shows; it closes by itself', async () => {
  const { context, page } = await env.open({ viewport: { width: 1366, height: 768 } });
  const dialogs = watchDialogs(page);
  await seedThroughPage(page, { products: SHOP });
  await page.clock.install();
  await chooseFile(page, 'backupInput', 'b.json', Buffer.from(JSON.stringify({ categories: ['ابزار'], products: [{ id: 1, name: 'تازه', category: 'ابزار' }] })), 'application/json');
  await dialogs.until(/^بازیابی با موفقیت/);
  await waitUntil(async () => /نگه داشته شد/.test(await undoNotice(page) || ''), 'the undo notice');

  await page.locator('#rows tr.product-row').first().getByRole('button', { name: 'ویرایش' }).click();
  const save = page.locator('#productModal').getByRole('button', { name: 'ذخیره', exact: true });
  await save.waitFor();
  // The form scrolls inside its window; the button is brought into view as a user would.
  await save.scrollIntoViewIfNeeded();
  if (process.env.SCREENSHOT_DIR) await page.screenshot({ path: process.env.SCREENSHOT_DIR + '/undo-under-editor.png' });
  const hit = await save.evaluate((button) => {
    const r = button.getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { inView: r.bottom <= innerHeight && r.top >= 0, onTop: button.contains(top) };
  });
  assert.deepEqual(hit, { inView: true, onTop: true });
  assert.notEqual(await undoNotice(page), null, 'the notice is still there, under the window');
  await save.click({ timeout: 3000 });
  await page.locator('#productModal').waitFor({ state: 'hidden' });

  // Left alone (the pointer away from it), it closes after about 30 seconds.
  await page.mouse.move(5, 5);
  await page.clock.runFor(29000);
  assert.notEqual(await undoNotice(page), null, 'still shown before its time');
  await page.clock.runFor(2000);
  assert.equal(await undoNotice(page), null, 'gone after about 30 seconds');
  await context.close();
});
