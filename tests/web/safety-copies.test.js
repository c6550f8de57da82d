'use strict';

// Safety copies: taken before an import, a restore, a group change; the undo
// notice puts the data back exactly (pictures, settings, ad text); the window
// lists them and restores any; ten are kept; clearing removes them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { seed, watchDialogs, chooseFile, importThroughPreview, handMadeXlsx } = require('./sheets-helpers');
const { storedState, shownState, waitUntil, SETTINGS_KEY, AD_TEXT_KEY, CATEGORY_KEY } = require('./safety-helpers');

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

async function openShop() {
  const opened = await env.open();
  const { page } = opened;
  opened.dialogs = watchDialogs(page);
  await page.evaluate(([settingsKey, settings, adKey]) => {
    localStorage.setItem(settingsKey, JSON.stringify(settings));
    localStorage.setItem(adKey, 'تبلیغ نمونه');
  }, [SETTINGS_KEY, SETTINGS, AD_TEXT_KEY]);
  await seed(page, SHOP, ['ابزار', 'برق', 'بی‌کالا']);
  return opened;
}

function undoNotice(page) {
  return page.evaluate(() => {
    const notice = document.getElementById('undoNotice');
    return notice.hidden ? null : document.getElementById('undoNoticeText').textContent;
  });
}

async function undo(page, dialogs) {
  await page.getByRole('button', { name: 'بازگرداندن', exact: true }).click();
  const seen = await dialogs.until(/بازگردانده شود/);
  await waitUntil(async () => /بازگردانده شد\.$/.test(await undoNotice(page) || ''), 'the undo to finish');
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
  const operations = [
    ['import', 'ورود از Excel', async () => {
      await importThroughPreview(page, 'l.xlsx', await handMadeXlsx([['نام کالا', 'قیمت فروش'], ['پیچ', 150], ['کابل', 50]]));
      await dialogs.until(/^گزارش تغییرات Excel/);
    }],
    ['restore', 'بازیابی اطلاعات', async () => {
      await chooseFile(page, 'backupInput', 'b.json', Buffer.from(JSON.stringify({ categories: ['X'], products: [{ id: 9, name: 'دیگر' }] })), 'application/json');
      await dialogs.until(/^بازیابی با موفقیت/);
    }],
  ];
  for (const [what, words, operate] of operations) {
    await operate();
    assert.notDeepEqual((await storedState(page)).products, before.products, `${what} changed the data`);
    assert.equal(await undoNotice(page), `اطلاعات پیش از ${words} در نسخه‌های ایمنی نگه داشته شد.`, what);
    assert.deepEqual(await undo(page, dialogs),
      [`اطلاعات پیش از ${words} بازگردانده شود؟ اطلاعات فعلی هم در نسخه‌های ایمنی نگه داشته می‌شود.`], what);
    assert.deepEqual(await storedState(page), before, `${what}: stored data after undo`);
    assert.deepEqual(await shownState(page), shownBefore, `${what}: the page after undo`);
    assert.equal(await page.evaluate(() => appSettings.storeName), SETTINGS.storeName, what);
    assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)', what);
  }
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
  assert.deepEqual(await storedState(page), before, 'after a reload');

  // Each operation and each undo made a copy: the undo's copies hold the data the undo replaced.
  const rows = await copiesListed(page);
  assert.deepEqual(rows.map((r) => r[1]), [
    'پیش از بازگردانی نسخه ایمنی', 'پیش از بازیابی اطلاعات', 'پیش از بازگردانی نسخه ایمنی', 'پیش از ورود از Excel',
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

test('ten copies are kept, newest first, with only the pictures they hold; clearing all data clears them', async () => {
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
  await page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();
  await dialogs.until(/^کلیه اطلاعات برنامه پاک شد/);
  assert.deepEqual(await copiesListed(page), []);
  assert.equal(await page.textContent('#copiesList'), 'هنوز نسخه ایمنی‌ای ساخته نشده است.');
  assert.equal(await storedPictureCount(page), 0);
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
  const question = 'نسخه ایمنی ساخته نشد: no room\nبدون نسخه ایمنی ادامه می‌دهید؟';
  dialogs.answer(false);
  await importThroughPreview(page, 'l.xlsx', workbook);
  assert.deepEqual(await dialogs.until(/^خطا در ورود فایل Excel/),
    [question, 'خطا در ورود فایل Excel: کار انجام نشد و اطلاعات تغییری نکرد.']);
  assert.deepEqual(await storedState(page), before);

  dialogs.answer(true);
  await importThroughPreview(page, 'l2.xlsx', workbook);
  assert.deepEqual((await dialogs.until(/^گزارش تغییرات Excel/))[0], question);
  assert.equal((await storedState(page)).products[0].price, 999);
  assert.equal(await undoNotice(page), null, 'nothing to undo with');
  await context.close();
});
