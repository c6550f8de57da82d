'use strict';

// The page by keyboard alone (keyboard.press and type only, file pickers
// answered as they open): an import, a restore, a product added with a new
// category and edited, a group price change; each window takes the focus,
// keeps it, closes with Escape, and gives it back to what opened it.

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openWith, excelJsXlsx } = require('./sheets-helpers');
const { product, storedProducts, storedCategories } = require('./data-helpers');

const env = usePage();
const AV = 'موجود';

// The focused element: its id, its text, and the open window holding it.
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const modal = el && el.closest('.modal.show');
    return { id: el ? el.id : '', text: el ? el.textContent.replace(/\s+/g, ' ').trim() : '', tag: el ? el.tagName : '', modal: modal ? modal.id : null };
  });
}

// Presses Tab until the focus is on what `wanted` accepts.
async function tabTo(page, wanted, what, limit = 150) {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    const now = await focused(page);
    if (await wanted(now)) return now;
  }
  throw new Error(`Tab never reached ${what}`);
}
const byId = (id) => (f) => f.id === id;
const byText = (text) => (f) => f.text === text;

// Tab and Shift+Tab `count` times each; every stop is inside `modal`.
async function focusStaysIn(page, modal, count = 20) {
  const outside = [];
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < count; i++) {
      await page.keyboard.press(key);
      const f = await focused(page);
      if (f.modal !== modal) outside.push(`${key} ${i}: ${f.tag}#${f.id} «${f.text.slice(0, 30)}»`);
    }
  }
  assert.deepEqual(outside, [], `the focus left ${modal}`);
}

// Presses Enter on the focused button that opens a file picker and answers it.
async function chooseByKeyboard(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Enter')]);
  await chooser.setFiles(file);
}

async function windowOpen(page, modal) {
  await page.locator(`#${modal}.show`).waitFor();
}

async function windowClosed(page, modal) {
  await page.locator(`#${modal}.show`).waitFor({ state: 'detached' });
}

const SHOP = [
  product(1, { sku: 'S1', name: 'پیچ', category: 'ابزار', price: 1000, status: AV }),
  product(2, { sku: 'S2', name: 'مهره', category: 'ابزار', price: 2000, status: AV }),
];

test('import, restore, a product added with a new category and edited, a group price change: all by keyboard', async () => {
  const opened = await openWith(env, { products: SHOP, categories: ['ابزار'] });
  const { page } = opened;
  // Playwright turns on catching file pickers when a listener is added, and
  // does not wait for it: a key press right after could open the picker
  // before it is caught. A listener kept from the start keeps it on.
  page.on('filechooser', () => {});

  // Import: the button opens the picker; the preview takes the focus and keeps it.
  await tabTo(page, byId('importExcel'), '«ورود از Excel»');
  const workbook = await excelJsXlsx([['کد کالا', 'نام کالا', 'قیمت فروش'], ['S1', 'پیچ', 1500], ['S9', 'واشر', 300]]);
  await chooseByKeyboard(page, { name: 'list.xlsx', mimeType: 'application/octet-stream', buffer: workbook });
  await windowOpen(page, 'importPreview');
  assert.equal((await focused(page)).id, 'importConfirm');
  await focusStaysIn(page, 'importPreview');
  await tabTo(page, byId('importConfirm'), '«ورود کالاها»', 40);
  await page.keyboard.press('Enter');
  await windowClosed(page, 'importPreview');
  assert.equal((await focused(page)).id, 'importExcel', 'the focus is back on the import button');
  await opened.dialogs.until(/ورود اطلاعات انجام شد/);
  assert.deepEqual((await storedProducts(page)).map((p) => [p.name, p.price]).sort(), [['مهره', 2000], ['واشر', 300], ['پیچ', 1500]].sort());

  // Restore: from the backup menu, opened by Enter.
  await tabTo(page, byText('پشتیبان و بازیابی'), 'the backup menu');
  await page.keyboard.press('Enter');
  await tabTo(page, byId('restoreBackup'), '«بازیابی اطلاعات»', 10);
  const backup = { categories: ['رنگ'], products: [product(5, { name: 'قلم‌مو', category: 'رنگ', price: 4000, status: AV }), product(6, { name: 'غلتک', category: 'رنگ', price: 6000, status: AV })] };
  await chooseByKeyboard(page, { name: 'backup.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(backup)) });
  await opened.dialogs.until(/بازیابی شود/);
  await page.waitForFunction(() => document.querySelectorAll('#rows tr.product-row').length === 2);
  assert.deepEqual((await storedProducts(page)).map((p) => p.name).sort(), ['غلتک', 'قلم‌مو']);
  assert.equal((await focused(page)).text, 'پشتیبان و بازیابی', 'the focus is on the closed menu\'s button');

  // A product with a category added in the editor, without leaving it.
  await tabTo(page, byId('newProduct'), '«+ محصول جدید»');
  await page.keyboard.press('Enter');
  await windowOpen(page, 'productModal');
  assert.equal((await focused(page)).id, 'eName');
  await page.keyboard.type('کاردک');
  await tabTo(page, byId('eNewCategory'), '«دسته‌بندی جدید»', 20);
  await page.keyboard.press('Enter');
  assert.equal((await focused(page)).id, 'eNewCategoryName');
  await page.keyboard.type('ابزار نقاشی');
  await page.keyboard.press('Enter');
  assert.equal((await focused(page)).id, 'eCat', 'the new category is chosen in its select');
  assert.equal(await page.inputValue('#eName'), 'کاردک', 'what was typed stays');
  await tabTo(page, byId('ePrice'), 'the price', 10);
  await page.keyboard.type('2500');
  await page.keyboard.press('Enter');
  await windowClosed(page, 'productModal');
  assert.equal((await focused(page)).id, 'newProduct');
  const added = (await storedProducts(page)).find((p) => p.name === 'کاردک');
  assert.deepEqual([added.category, added.price], ['ابزار نقاشی', 2500]);
  assert.deepEqual((await storedCategories(page)).sort(), ['ابزار نقاشی', 'رنگ'].sort());

  // Edited from its row; the focus comes back to the row's button.
  await tabTo(page, async (f) => f.text === 'ویرایش' && await page.evaluate(() => document.activeElement.closest('tr').textContent.includes('کاردک')), 'the row\'s «ویرایش»');
  await page.keyboard.press('Enter');
  await windowOpen(page, 'productModal');
  await focusStaysIn(page, 'productModal');
  await tabTo(page, byId('ePrice'), 'the price', 30);
  await page.keyboard.press('Control+A');
  await page.keyboard.type('2700');
  await page.keyboard.press('Enter');
  await windowClosed(page, 'productModal');
  const back = await page.evaluate(() => {
    const el = document.activeElement;
    return [el.textContent, el.closest('tr') ? el.closest('tr').querySelector('td.name').textContent : null];
  });
  assert.deepEqual(back, ['ویرایش', 'کاردک']);
  assert.equal((await storedProducts(page)).find((p) => p.name === 'کاردک').price, 2700);

  // A group price change of ten percent over the whole list.
  await page.keyboard.press('Shift+Tab');
  await tabTo(page, byId('bulkPrice'), '«تغییر گروهی قیمت»', 200);
  await page.keyboard.press('Enter');
  await windowOpen(page, 'bulkPriceModal');
  assert.equal((await focused(page)).id, 'bulkValue');
  await page.keyboard.type('۱۰');
  await focusStaysIn(page, 'bulkPriceModal', 12);
  await tabTo(page, byId('bulkApply'), '«اعمال تغییر»', 30);
  await page.keyboard.press('Enter');
  await windowClosed(page, 'bulkPriceModal');
  assert.equal((await focused(page)).id, 'bulkPrice');
  assert.deepEqual((await storedProducts(page)).map((p) => [p.name, p.price]).sort(),
    [['غلتک', 6600], ['قلم‌مو', 4400], ['کاردک', 2970]].sort());
  assert.deepEqual(page.errors, []);
  await opened.context.close();
});

// Every window: Escape closes it and the focus goes back to its button;
// the button of a window inside a menu gets it back through the menu.
test('Escape closes every window and the focus goes back to what opened it', async () => {
  const opened = await openWith(env, { products: SHOP, categories: ['ابزار'] });
  const { page } = opened;
  const windows = [
    ['newProduct', 'productModal', 'eName'],
    ['openCategories', 'categoryModal', 'newCategoryName'],
    ['openSettings', 'settingsModal', 'sStoreName'],
    ['bulkPrice', 'bulkPriceModal', 'bulkValue'],
    ['openLabels', 'labelsModal', 'labelLayout', 'keeps the focus'],
    ['openImages', 'imagesModal', 'imageSize', 'keeps the focus'],
  ];
  for (const [button, modal, first, keepsFocus] of windows) {
    await page.focus('#' + button);
    await page.keyboard.press('Enter');
    await windowOpen(page, modal);
    assert.equal((await focused(page)).id, first, `${modal} takes the focus`);
    if (keepsFocus) await focusStaysIn(page, modal, 25);
    await page.keyboard.press('Escape');
    await windowClosed(page, modal);
    assert.equal((await focused(page)).id, button, `${modal}: the focus is back`);
  }
  for (const [label, button, modal] of [['پشتیبان و بازیابی', 'openCopies', 'copiesModal'], ['پشتیبان و بازیابی', 'openAutoBackup', 'autoBackupModal']]) {
    await page.focus('#q');
    await tabTo(page, byText(label), label);
    await page.keyboard.press('Enter');
    await tabTo(page, byId(button), button, 10);
    await page.keyboard.press('Enter');
    await windowOpen(page, modal);
    assert.equal((await focused(page)).modal, modal, `${modal} takes the focus`);
    await focusStaysIn(page, modal, 8);
    await page.keyboard.press('Escape');
    await windowClosed(page, modal);
    assert.equal((await focused(page)).text, label, `${modal}: the focus is on the menu's button`);
  }
  // The selection's move window.
  await page.focus('#selectMode');
  await page.keyboard.press('Enter');
  await page.focus('#selectShown');
  await page.keyboard.press('Space');
  await tabTo(page, byText('انتقال به دسته‌بندی'), 'the move button');
  await page.keyboard.press('Enter');
  await windowOpen(page, 'moveModal');
  assert.equal((await focused(page)).id, 'moveCategory');
  await page.keyboard.press('Escape');
  await windowClosed(page, 'moveModal');
  assert.equal((await focused(page)).text, 'انتقال به دسته‌بندی');

  // Escape with typed input asks first; "no" keeps the editor and the text.
  await page.focus('#newProduct');
  await page.keyboard.press('Enter');
  await windowOpen(page, 'productModal');
  await page.keyboard.type('نیمه‌کاره');
  opened.dialogs.answer(false);
  await page.keyboard.press('Escape');
  await opened.dialogs.until(/ذخیره‌نشده/);
  assert.equal(await page.locator('#productModal.show').count(), 1);
  assert.equal(await page.inputValue('#eName'), 'نیمه‌کاره');
  await opened.context.close();
});

test('a window that does not hold the data: the keyboard reaches only the notice', async () => {
  const opened = await openWith(env, { products: SHOP, categories: ['ابزار'] });
  const { page } = opened;
  const other = await opened.context.newPage();
  await other.goto(env.appUrl);
  await other.waitForFunction(() => window.__tovrelinReady === true);
  await page.locator('#windowNotice:not([hidden])').waitFor();
  const stops = [];
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press('Tab');
    stops.push((await page.evaluate(() => !!document.activeElement.closest('#windowNotice'))));
  }
  assert.deepEqual(stops, Array(6).fill(true));
  assert.equal(await page.evaluate(() => document.querySelector('main').inert), true);
  await opened.context.close();
});
