'use strict';

// Automatic backups to a folder through the File System Access API.
//
// Choosing a folder needs the system's folder dialog, which a headless
// browser cannot show. These tests stand in for that dialog only: an init
// script makes window.showDirectoryPicker resolve with a folder of the
// origin's private file system (navigator.storage.getDirectory()), which is
// a real FileSystemDirectoryHandle. The page's own code then keeps the
// handle in IndexedDB, asks for its permission, writes, lists, reads and
// removes files through the same API. Not covered: the dialog itself and a
// folder on the user's disk.

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage, newTestContext } = require('./harness');
const { descriptionArea } = require('./list-helpers');
const { watchDialogs, chooseFile, importThroughPreview, handMadeXlsx } = require('./sheets-helpers');
const { storedState, shownState, waitUntil } = require('./safety-helpers');
const { SETTINGS_KEY, AD_TEXT_KEY, seedThroughPage, reloadReady, loadReady } = require('./data-helpers');

const env = usePage();

const AV = 'موجود';
const FOLDER = 'پشتیبان‌ها';
const SHOP = [
  { id: 1, name: 'پیچ', category: 'ابزار', price: 100, status: AV, imageData: 'data:image/jpeg;base64,' + 'Q'.repeat(3000) },
  { id: 2, name: 'مهره', category: 'ابزار', price: 200, status: AV },
];
const SETTINGS = { storeName: 'فروشگاه نمونه', currency: 'toman', phone: '021' };

function plan() {
  return import('../../host/web/scripts/core/safety/auto-backup-plan.js');
}

// A page whose folder dialog picks FOLDER of the private file system; with
// `askAgain`, the browser asks for the folder's permission again after a
// reload (as it does after a restart) until the page requests it.
async function openWithFolderDialog({ askAgain = false, noFolderAccess = false } = {}) {
  const context = await newTestContext(env.browser, { acceptDownloads: true });
  await context.addInitScript(([folder, ask, none]) => {
    if (none) {
      delete Window.prototype.showDirectoryPicker;
      delete window.showDirectoryPicker;
      return;
    }
    let granted = false;
    window.showDirectoryPicker = async () => {
      granted = true; // picking a folder for reading and writing grants both
      return (await navigator.storage.getDirectory()).getDirectoryHandle(folder, { create: true });
    };
    if (ask) {
      const query = FileSystemHandle.prototype.queryPermission;
      FileSystemHandle.prototype.queryPermission = function (...a) { return granted ? query.apply(this, a) : Promise.resolve('prompt'); };
      FileSystemHandle.prototype.requestPermission = function () { granted = true; return Promise.resolve('granted'); };
    }
  }, [FOLDER, askAgain, noFolderAccess]);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  const dialogs = watchDialogs(page);
  await page.clock.install();
  await loadReady(page, env);
  return { context, page, dialogs };
}

async function seedShop(page) {
  await seedThroughPage(page, { products: SHOP, categories: ['ابزار', 'بی‌کالا'], settings: SETTINGS, adText: 'تبلیغ نمونه' });
}

// The folder's files: name -> text. A write in progress swaps a file in
// place, so one may vanish or change between the listing and the reading,
// and a file it is creating is empty until then: the folder is then read
// again (a file that stays empty is returned as it is).
function folderContent(page) {
  return page.evaluate(async (folder) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder, { create: true });
    for (let attempt = 0; ; attempt++) {
      const files = {};
      try {
        for await (const entry of dir.values()) {
          if (entry.kind === 'file' && !entry.name.endsWith('.crswap')) files[entry.name] = await (await entry.getFile()).text();
        }
        if (Object.values(files).includes('') && attempt < 200) continue;
        return files;
      } catch (e) {
        // No timer between attempts: the page's clock may be a fake one.
        if (!['NotFoundError', 'NotReadableError'].includes(e.name) || attempt === 200) throw e;
      }
    }
  }, FOLDER);
}

function putFiles(page, names) {
  return page.evaluate(async ([folder, list]) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder, { create: true });
    for (const name of list) {
      const w = await (await dir.getFileHandle(name, { create: true })).createWritable();
      await w.write('{"products":[]}');
      await w.close();
    }
  }, [FOLDER, names]);
}

async function openWindow(page) {
  await page.getByRole('button', { name: 'پشتیبان خودکار', exact: true }).click();
  await page.locator('#autoBackupModal').waitFor({ state: 'visible' });
}

async function chooseFolder(page) {
  await openWindow(page);
  await page.getByRole('button', { name: 'انتخاب پوشه' }).click();
  await waitUntil(async () => /فایل پشتیبان دارد/.test(await page.textContent('#autoBackupStatus')), 'the folder to be written');
}

const dailyOf = (files) => Object.keys(files).filter((n) => /^Tovrelin-Auto-\d{4}-\d\d-\d\d\.json$/.test(n));

test('a chosen folder gets a complete backup at once, then after changes at most every ten minutes, and one before an import', async () => {
  const { context, page, dialogs } = await openWithFolderDialog();
  await seedShop(page);
  const before = await storedState(page);
  await chooseFolder(page);
  assert.match(await page.textContent('#autoBackupStatus'), new RegExp(`پوشه: «${FOLDER}»`));
  let files = await folderContent(page);
  const { dailyBackupName, autoBackupNameInfo } = await plan();
  const today = dailyBackupName(new Date(await page.evaluate(() => Date.now())));
  assert.deepEqual(Object.keys(files), [today]);
  const backup = JSON.parse(files[today]);
  assert.deepEqual(Object.keys(backup), ['app', 'version', 'createdAt', 'productCount', 'categories', 'products', 'settings', 'adText']);
  assert.deepEqual(backup.products, before.products, 'products with their pictures');
  assert.deepEqual(backup.categories, ['ابزار', 'بی‌کالا']);
  assert.deepEqual(backup.settings, JSON.parse(before.local[SETTINGS_KEY]));
  assert.equal(backup.adText, 'تبلیغ نمونه');

  // A change within ten minutes of that write waits for them.
  await page.locator('#autoBackupModal #closeAutoBackup').click();
  await (await descriptionArea(page, 2)).fill('تغییر اول');
  await page.clock.runFor(6000);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(JSON.parse((await folderContent(page))[today]).products[1].description, undefined, 'not rewritten yet');
  await page.clock.runFor(10 * 60 * 1000);
  await waitUntil(async () => JSON.parse((await folderContent(page))[today]).products[1].description === 'تغییر اول', 'the day\'s file rewritten');

  // Just before an import: a file of its own, holding the data before it.
  await importThroughPreview(page, 'l.xlsx', await handMadeXlsx([['نام کالا', 'قیمت فروش'], ['پیچ', 150]]));
  await dialogs.until(/^ورود اطلاعات انجام شد/);
  files = await folderContent(page);
  const beforeImport = Object.keys(files).filter((n) => (autoBackupNameInfo(n) || {}).reason === 'import');
  assert.equal(beforeImport.length, 1);
  const head = JSON.parse(files[beforeImport[0]]);
  assert.deepEqual([head.reason, head.productCount, head.products[0].price], ['import', 2, 100]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the folder\'s files restore through their own button, settings and ad text included; the plain restore reads them too', async () => {
  const { context, page, dialogs } = await openWithFolderDialog();
  await seedShop(page);
  const before = await storedState(page);
  await chooseFolder(page);
  await page.locator('#closeAutoBackup').click();
  await page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();
  await dialogs.until(/^کلیه اطلاعات برنامه پاک شد/);
  assert.deepEqual((await storedState(page)).products, []);

  await openWindow(page);
  await page.getByRole('button', { name: 'بازیابی از پشتیبان خودکار' }).click();
  await page.locator('#autoBackupFiles .copy-row').first().waitFor();
  const rows = await page.$$eval('#autoBackupFiles .copy-row', (rs) => rs.map((r) => [...r.children].slice(0, 3).map((c) => c.textContent)));
  assert.deepEqual(rows.map((r) => [r[1], r[2]]), [['پیش از پاک کردن همه', '۲ کالا'], ['پشتیبان روزانه', '۲ کالا']]);
  assert.ok(rows.every((r) => /^[۰-۹]{4}\/[۰-۹]{1,2}\/[۰-۹]{1,2}/.test(r[0])), rows[0][0]);
  await page.locator('#autoBackupFiles .copy-row').nth(1).getByRole('button', { name: 'بازگردانی' }).click();
  const seen = await dialogs.until(/^بازیابی با موفقیت/);
  assert.match(seen[0], /^تعداد 2 کالا از پشتیبان خودکار .+ بازیابی شود و اطلاعات فعلی، با تنظیمات فروشگاه و متن تبلیغات، جایگزین گردد؟$/);
  const after = await storedState(page);
  assert.deepEqual(after.products, before.products);
  assert.deepEqual(JSON.parse(after.local[SETTINGS_KEY]), JSON.parse(before.local[SETTINGS_KEY]));
  assert.equal(after.local[AD_TEXT_KEY], 'تبلیغ نمونه');
  assert.equal((await shownState(page)).adText, 'تبلیغ نمونه');
  assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)');

  // "بازیابی اطلاعات" reads the same file as any backup, and asks whether the
  // settings and ad text come too: No keeps them.
  const daily = dailyOf(await folderContent(page))[0];
  const text = (await folderContent(page))[daily];
  await page.evaluate(() => { document.getElementById('adText').value = 'دیگر'; document.getElementById('adText').dispatchEvent(new Event('input')); });
  dialogs.answer(true, false);
  await chooseFile(page, 'backupInput', daily, Buffer.from(text), 'application/json');
  assert.equal((await dialogs.until(/^بازیابی با موفقیت/))[1], 'تنظیمات فروشگاه و متن تبلیغ هم از این فایل بازگردانده شود؟');
  assert.deepEqual((await storedState(page)).products, before.products);
  assert.equal((await storedState(page)).local[AD_TEXT_KEY], 'دیگر');
  await context.close();
});

test('the folder keeps the newest 30 daily and 10 pre-operation files and leaves other files alone', async () => {
  const { context, page } = await openWithFolderDialog();
  await seedShop(page);
  const oldDaily = Array.from({ length: 33 }, (_, i) => `Tovrelin-Auto-1390-${String(1 + Math.floor(i / 28)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}.json`);
  const oldBefore = Array.from({ length: 12 }, (_, i) => `Tovrelin-Auto-1390-01-01-${String(100000000 + i)}-restore.json`);
  await putFiles(page, [...oldDaily, ...oldBefore, 'یادداشت.txt', 'Tovrelin-Backup-2020-01-01.json']);
  await chooseFolder(page);
  const names = Object.keys(await folderContent(page));
  const { autoBackupNameInfo } = await plan();
  const daily = names.filter((n) => (autoBackupNameInfo(n) || {}).kind === 'daily').sort();
  const before = names.filter((n) => (autoBackupNameInfo(n) || {}).kind === 'before').sort();
  assert.equal(daily.length, 30);
  assert.deepEqual(daily.slice(0, 29), oldDaily.slice(4), 'the oldest go first');
  assert.deepEqual(before, oldBefore.slice(2));
  assert.ok(names.includes('یادداشت.txt') && names.includes('Tovrelin-Backup-2020-01-01.json'));
  // Ten more operations: only the newest ten pre-operation files stay.
  await page.evaluate(async () => {
    for (let i = 0; i < 10; i++) await window.__tovrelin.safetyCopies.takeSafetyCopy('group-price');
  });
  const after = Object.keys(await folderContent(page)).filter((n) => (autoBackupNameInfo(n) || {}).kind === 'before');
  assert.equal(after.length, 10);
  assert.ok(after.every((n) => n.endsWith('-group-price.json')));
  await context.close();
});

test('when the browser asks for the folder permission again, one button grants it and the waiting backup is written', async () => {
  const { context, page } = await openWithFolderDialog({ askAgain: true });
  await seedShop(page);
  await openWindow(page);
  await page.getByRole('button', { name: 'انتخاب پوشه' }).click();
  await waitUntil(async () => dailyOf(await folderContent(page)).length === 1, 'the first backup');
  await reloadReady(page);
  const bar = page.locator('#folderPermissionBar');
  await bar.waitFor({ state: 'visible' });
  assert.match(await bar.textContent(), new RegExp(`«${FOLDER}»`));
  await (await descriptionArea(page, 1)).fill('پس از اجازه');
  await page.clock.runFor(20 * 60 * 1000);
  const daily = dailyOf(await folderContent(page))[0];
  assert.equal(JSON.parse((await folderContent(page))[daily]).products[0].description, undefined, 'nothing written without permission');
  await bar.getByRole('button', { name: 'اجازه به پشتیبان خودکار' }).click();
  await bar.waitFor({ state: 'hidden' });
  await waitUntil(async () => JSON.parse((await folderContent(page))[daily]).products[0].description === 'پس از اجازه', 'the waiting backup');
  await context.close();
});

test('an empty store says what may have happened and brings the data back from the folder', async () => {
  const { context, page, dialogs } = await openWithFolderDialog();
  await seedShop(page);
  const before = await storedState(page);
  await chooseFolder(page);
  // The browser's data are lost: the products and the kept folder with them.
  await page.evaluate(async () => {
    await saveAll([]);
    await new Promise((resolve) => { indexedDB.deleteDatabase('tovrelin_backup_folder').onsuccess = resolve; });
  });
  await reloadReady(page);
  const notice = page.locator('#emptyStoreNotice');
  await notice.waitFor({ state: 'visible' });
  const port = new URL(env.url).port;
  assert.match(await notice.textContent(), new RegExp(`127\\.0\\.0\\.1:${port}.+127\\.0\\.0\\.1:28461`));
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), notice.getByText('بازیابی از فایل پشتیبان').click()]);
  assert.equal(await chooser.element().getAttribute('id'), 'backupInput');

  await notice.getByRole('button', { name: 'بازیابی از پوشه پشتیبان خودکار' }).click();
  await page.locator('#autoBackupFiles .copy-row').first().waitFor();
  await page.locator('#autoBackupFiles .copy-row').first().getByRole('button', { name: 'بازگردانی' }).click();
  await dialogs.until(/^بازیابی با موفقیت/);
  assert.deepEqual((await storedState(page)).products, before.products);
  await notice.waitFor({ state: 'hidden' });
  assert.equal(dailyOf(await folderContent(page)).length, 1, 'the empty store never replaced the day\'s file');
  await context.close();
});

test('without folder access: the window says so, and a reminder comes once the data changed and the last download is a week old', async () => {
  const { context, page } = await openWithFolderDialog({ noFolderAccess: true });
  await seedShop(page);
  await openWindow(page);
  assert.ok(await page.locator('#autoBackupMissing').isVisible());
  assert.ok(!(await page.locator('#autoBackupChoose').isVisible()));
  await page.locator('#closeAutoBackup').click();
  const reminder = page.locator('#backupReminder');
  assert.ok(!(await reminder.isVisible()), 'a first start starts the seven days');

  await page.evaluate(() => {
    localStorage.setItem('tovrelin_last_change_v1', String(Date.now() - 9 * 86400000));
    localStorage.setItem('tovrelin_last_backup_download_v1', String(Date.now() - 8 * 86400000));
  });
  await reloadReady(page);
  assert.ok(!(await reminder.isVisible()), 'old, but nothing changed since');
  await (await descriptionArea(page, 1)).fill('تغییر');
  await reminder.waitFor({ state: 'visible' });
  const [download] = await Promise.all([page.waitForEvent('download'), reminder.getByRole('button', { name: 'دریافت پشتیبان اکنون' }).click()]);
  assert.match(download.suggestedFilename(), /^Tovrelin-Backup-\d{4}-\d\d-\d\d\.json$/);
  await reminder.waitFor({ state: 'hidden' });
  await context.close();
});

test('a failed folder write shows a bar on the main page, in Persian, with what to do; a retry that works takes it away', async () => {
  const { context, page } = await openWithFolderDialog();
  await seedShop(page);
  await chooseFolder(page);
  await page.locator('#closeAutoBackup').click();
  const bar = page.locator('#folderErrorBar');
  assert.equal(await bar.isHidden(), true);
  const cases = [
    ['NotFoundError', 'A requested file or directory could not be found at the time an operation was processed.', 'فایل یا پوشه پیدا نشد؛ شاید حذف یا جابه‌جا شده است.'],
    ['NoModificationAllowedError', 'An attempt was made to modify an object where modifications are not allowed.', 'فایل قفل است یا برنامه دیگری از آن استفاده می‌کند.'],
    ['NotAllowedError', 'The request is not allowed by the user agent.', 'مرورگر اجازه دسترسی نداد.'],
  ];
  for (const [name, english, persian] of cases) {
    await page.evaluate(([n, m]) => {
      window.realGetFileHandle = window.realGetFileHandle || FileSystemDirectoryHandle.prototype.getFileHandle;
      FileSystemDirectoryHandle.prototype.getFileHandle = () => Promise.reject(new DOMException(m, n));
    }, [name, english]);
    await page.evaluate(() => window.__tovrelin.autoBackup.writeDailyBackup());
    await bar.waitFor({ state: 'visible' });
    const text = await bar.textContent();
    assert.ok(text.includes(`«${FOLDER}»`) && text.includes(persian), `${name}: ${text}`);
    assert.doesNotMatch(text, /[A-Za-z]/, `${name}: no English`);
    await openWindow(page);
    assert.match(await page.textContent('#autoBackupStatus'), new RegExp('نوشتن پشتیبان ناموفق بود: ' + persian.replace(/[.]/g, '\\.')));
    await page.locator('#closeAutoBackup').click();
  }
  assert.deepEqual(await bar.getByRole('button').allTextContents(), ['تلاش دوباره', 'انتخاب پوشه دیگر']);
  await page.evaluate(() => { FileSystemDirectoryHandle.prototype.getFileHandle = window.realGetFileHandle; });
  await bar.getByRole('button', { name: 'تلاش دوباره' }).click();
  await bar.waitFor({ state: 'hidden' });
  await context.close();
});
