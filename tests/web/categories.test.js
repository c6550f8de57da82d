'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const {
  CATEGORY_KEY, product, openSeeded, reloadReady, storedProducts, storedCategories,
} = require('./data-helpers');
const { answerDialogs, waitForDialogs, memoryProducts, categoryModal } = require('./editor-helpers');

const env = usePage();

// A product of a category, with no other field but its name, price, status
// and time of change.
function inCategory(id, category) {
  return product(id, { name: `کالا ${id}`, category, price: 0, updatedAt: '2024-01-02T03:04:05.000Z' }, ['status']);
}

const seeded = (products, saved) => openSeeded(env, { products, categories: saved });

async function openManager(page) {
  await page.getByRole('button', { name: 'مدیریت دسته‌ها' }).click();
  await categoryModal(page).waitFor({ state: 'visible' });
}

const rowNames = (page) => page.locator('#categoryList input').evaluateAll((inputs) => inputs.map((i) => i.value));

function row(page, name) {
  const quoted = name.replace(/["\\]/g, '\\$&');
  return page.locator('#categoryList .category-item').filter({ has: page.locator(`input[value="${quoted}"]`) });
}

async function renameRow(page, oldName, newName) {
  const r = row(page, oldName);
  await r.locator('input').fill(newName);
  await r.getByRole('button', { name: 'تغییر نام' }).click();
}

// A rename that goes through: its row is drawn again under the new name.
async function renameDone(page, oldName, newName) {
  await renameRow(page, oldName, newName);
  await row(page, newName.trim()).waitFor();
}

test('the manager opens with focus in the name field, lists categories, and closes', async () => {
  const { context, page } = await seeded([inCategory(1, 'ب')], ['الف']);
  await openManager(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'newCategoryName');
  assert.deepEqual(await rowNames(page), ['الف', 'ب']);
  assert.deepEqual(await page.locator('#categoryList input').evaluateAll((l) => l.map((i) => i.id)), ['catname-0', 'catname-1']);
  await categoryModal(page).getByRole('button', { name: 'بستن' }).click();
  await categoryModal(page).waitFor({ state: 'hidden' });
  await openManager(page);
  await page.mouse.click(5, 5); // the backdrop
  await categoryModal(page).waitFor({ state: 'hidden' });
  await context.close();
});

test('adding: trimmed, duplicates refused, empty ignored, listed everywhere at once', async () => {
  const { context, page } = await env.open();
  const seen = answerDialogs(page);
  await openManager(page);
  assert.equal(await page.textContent('#categoryList'), 'دسته‌بندی‌ای وجود ندارد.');

  await page.fill('#newCategoryName', '   ');
  await categoryModal(page).getByRole('button', { name: 'افزودن' }).click();
  await page.fill('#newCategoryName', '  ابزار  ');
  await categoryModal(page).getByRole('button', { name: 'افزودن' }).click();
  // No alert per category: the list shows it at once.
  assert.equal(await page.inputValue('#newCategoryName'), '');
  assert.deepEqual(await rowNames(page), ['ابزار']);
  assert.deepEqual(await page.locator('#cat option').allTextContents(), ['همه دسته‌ها', 'ابزار']);

  await page.fill('#newCategoryName', 'ابزار ');
  await categoryModal(page).getByRole('button', { name: 'افزودن' }).click();
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'این دسته‌بندی از قبل وجود دارد.');
  assert.equal(seen.length, 1, 'the empty name and the new one showed nothing');

  await reloadReady(page);
  assert.deepEqual(await storedCategories(page), ['ابزار']);
  await context.close();
});

test('renaming moves products, refuses duplicates, ignores itself and empty names', async () => {
  const { context, page } = await seeded(
    [inCategory(1, 'الف'), inCategory(2, 'الف'), inCategory(3, 'ب'), inCategory(4, 'فقط کالا')], ['الف', 'ب']);
  // A category that products use but the saved list lacks (as after an import).
  await page.evaluate((key) => localStorage.setItem(key, JSON.stringify(['الف', 'ب'])), CATEGORY_KEY);
  const seen = answerDialogs(page);
  await page.selectOption('#cat', 'الف');
  await openManager(page);

  for (const same of ['الف', '  الف ', '   ']) {
    await renameRow(page, 'الف', same);
  }
  await renameRow(page, 'الف', 'ب');
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'نام دسته‌بندی تکراری است.');
  assert.equal(seen.length, 1, 'renaming to itself or to nothing says nothing');
  assert.deepEqual(await storedCategories(page), ['الف', 'ب']);

  await renameDone(page, 'الف', ' ج ');
  await renameDone(page, 'فقط کالا', 'د');
  assert.deepEqual(await storedCategories(page), ['ج', 'ب', 'د']);
  assert.equal(await page.inputValue('#cat'), '', 'the filter falls back to all categories');
  assert.equal(await page.locator('#rows tr.product-row').count(), 4);

  await reloadReady(page);
  const stored = await storedProducts(page);
  assert.deepEqual(stored.map((p) => [p.id, p.category, p.updatedAt]), [
    [1, 'ج', '2024-01-02T03:04:05.000Z'], [2, 'ج', '2024-01-02T03:04:05.000Z'],
    [3, 'ب', '2024-01-02T03:04:05.000Z'], [4, 'د', '2024-01-02T03:04:05.000Z'],
  ]);
  assert.equal(seen.length, 1);
  await context.close();
});

test('deleting: refused with the count while products use it, asked first when empty', async () => {
  const { context, page } = await seeded(
    [inCategory(1, 'پر'), inCategory(2, 'پر'), inCategory(3, 'پر')], ['پر', 'خالی']);
  const seen = answerDialogs(page, [false, true]);
  await openManager(page);

  await row(page, 'پر').getByRole('button', { name: 'حذف' }).click();
  await waitForDialogs(seen, 1);
  assert.deepEqual(seen[0], { type: 'alert', message: 'این دسته‌بندی 3 کالا دارد. ابتدا کالاها را حذف یا به دسته دیگری منتقل کنید.' });

  await row(page, 'خالی').getByRole('button', { name: 'حذف' }).click();
  await waitForDialogs(seen, 2);
  assert.deepEqual(seen[1], { type: 'confirm', message: 'دسته‌بندی «خالی» حذف شود؟' });
  assert.deepEqual(await rowNames(page), ['پر', 'خالی']);

  await row(page, 'خالی').getByRole('button', { name: 'حذف' }).click();
  await row(page, 'خالی').waitFor({ state: 'detached' });
  assert.deepEqual(await rowNames(page), ['پر']);
  assert.deepEqual(await page.locator('#cat option').allTextContents(), ['همه دسته‌ها', 'پر']);
  await reloadReady(page);
  assert.deepEqual(await storedCategories(page), ['پر']);
  assert.equal((await storedProducts(page)).length, 3);
  await context.close();
});

test('names with apostrophes, quotes and markup are added, renamed and deleted like any other', async () => {
  const names = ["O'Reilly", 'نام "نقل‌قول"', '</div><img src=x onerror="window.__hit=1">', '`${1}` \\ &amp;'];
  const { context, page } = await seeded([inCategory(1, names[0])], []);
  const seen = answerDialogs(page);
  await openManager(page);
  for (const name of names.slice(1)) {
    await page.fill('#newCategoryName', name);
    await categoryModal(page).getByRole('button', { name: 'افزودن' }).click();
  }
  assert.deepEqual((await rowNames(page)).sort(), [...names].sort());
  assert.deepEqual(seen, [], 'no alert per category added');

  for (const name of names) await renameDone(page, name, name + ' ۲');
  const renamed = names.map((n) => n + ' ۲');
  assert.deepEqual((await storedCategories(page)).sort(), [...renamed].sort());
  for (const name of renamed.slice(1)) {
    await row(page, name).getByRole('button', { name: 'حذف' }).click();
    await row(page, name).waitFor({ state: 'detached' });
  }
  assert.deepEqual(await rowNames(page), [renamed[0]]);
  assert.deepEqual(seen.map((d) => d.message),
    renamed.slice(1).map((n) => `دسته‌بندی «${n}» حذف شود؟`));

  await reloadReady(page);
  assert.deepEqual(await storedCategories(page), [renamed[0]]);
  assert.deepEqual((await storedProducts(page)).map((p) => p.category), [renamed[0]]);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a rename whose database write fails is reported and undone', async () => {
  const { context, page } = await seeded([inCategory(1, 'الف'), inCategory(2, 'ب')], ['ب', 'الف']);
  const seen = answerDialogs(page);
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () { throw new DOMException('disk is full', 'QuotaExceededError'); };
  });
  const memoryBefore = await memoryProducts(page);
  await openManager(page);
  await renameRow(page, 'الف', 'ج');
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'خطا در تغییر نام دسته‌بندی: فضای ذخیره‌سازی مرورگر پر است.');
  assert.deepEqual(await memoryProducts(page), memoryBefore);
  assert.deepEqual(await storedCategories(page), ['ب', 'الف']);
  assert.deepEqual(await rowNames(page), ['الف', 'ب']);

  await reloadReady(page);
  assert.deepEqual((await storedProducts(page)).map((p) => p.category), ['الف', 'ب']);
  assert.deepEqual(await storedCategories(page), ['ب', 'الف']);
  await context.close();
});

test('with localStorage full, adding and renaming say so in Persian and memory stays as stored', async () => {
  const { context, page } = await seeded([inCategory(1, 'الف'), inCategory(2, 'ب')], ['ب', 'الف']);
  const seen = answerDialogs(page);
  await page.evaluate(() => {
    let i = 0;
    for (const size of [1 << 20, 1 << 14, 1 << 9, 1 << 4, 1]) {
      const chunk = 'x'.repeat(size);
      try { for (;;) localStorage.setItem(`filler${i++}`, chunk); } catch (e) { /* full at this size */ }
    }
  });
  const memoryBefore = await memoryProducts(page);
  await openManager(page);
  await page.fill('#newCategoryName', 'دسته‌ای تازه با نامی بلند');
  await page.click('#addCategory');
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'خطا در ایجاد دسته‌بندی: فضای ذخیره‌سازی مرورگر پر است.');
  assert.deepEqual(await rowNames(page), ['الف', 'ب']);

  await renameRow(page, 'الف', 'الف با نامی بسیار بلندتر از پیش');
  await waitForDialogs(seen, 2);
  assert.equal(seen[1].message, 'خطا در تغییر نام دسته‌بندی: فضای ذخیره‌سازی مرورگر پر است.');
  assert.deepEqual(await memoryProducts(page), memoryBefore);
  assert.deepEqual((await storedProducts(page)).map((p) => p.category), ['الف', 'ب']);
  assert.deepEqual(await storedCategories(page), ['ب', 'الف']);
  assert.deepEqual(await rowNames(page), ['الف', 'ب']);
  await context.close();
});

test('names that differ only in how Persian is written are one category, when adding and renaming', async () => {
  const { context, page } = await seeded([inCategory(1, 'لپ تاپ'), inCategory(2, 'کتاب')], ['لپ تاپ', 'کتاب', 'CHG']);
  const seen = answerDialogs(page);
  await openManager(page);
  const adding = [
    // typed, like the existing
    ['لپ\u200cتاپ', 'لپ تاپ'],
    ['لپ\u00a0 تاپ', 'لپ تاپ'],
    ['كتاب', 'کتاب'],
    ['chg', 'CHG'],
  ];
  for (const [i, [typed]] of adding.entries()) {
    await page.fill('#newCategoryName', typed);
    await categoryModal(page).getByRole('button', { name: 'افزودن' }).click();
    await waitForDialogs(seen, i + 1);
    assert.equal(seen[i].message, 'این دسته‌بندی از قبل وجود دارد.', JSON.stringify(typed));
  }
  await renameRow(page, 'کتاب', 'لپ\u200cتاپ');
  await waitForDialogs(seen, adding.length + 1);
  assert.equal(seen[adding.length].message, 'نام دسته‌بندی تکراری است.');
  assert.deepEqual(await storedCategories(page), ['لپ تاپ', 'کتاب', 'CHG']);

  // A new spelling of its own name is a rename, and the products move with it.
  await renameDone(page, 'لپ تاپ', 'لپ\u200cتاپ');
  assert.deepEqual(await rowNames(page), ['کتاب', 'لپ\u200cتاپ', 'CHG']);
  assert.equal(seen.length, adding.length + 1);
  await reloadReady(page);
  assert.deepEqual(await storedCategories(page), ['لپ\u200cتاپ', 'کتاب', 'CHG']);
  assert.deepEqual((await storedProducts(page)).map((p) => p.category), ['لپ\u200cتاپ', 'کتاب']);
  await context.close();
});

test('Enter in the new-name field adds, as the add button does', async () => {
  const { context, page } = await seeded([], ['ابزار']);
  const seen = answerDialogs(page);
  await openManager(page);
  await page.locator('#newCategoryName').pressSequentially(' رنگ ');
  await page.locator('#newCategoryName').press('Enter');
  assert.equal(await page.inputValue('#newCategoryName'), '');
  assert.deepEqual(await rowNames(page), ['ابزار', 'رنگ']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'newCategoryName', 'ready for the next name');
  await page.locator('#newCategoryName').press('Enter'); // empty: nothing
  await page.locator('#newCategoryName').pressSequentially('ابزار');
  await page.locator('#newCategoryName').press('Enter');
  await waitForDialogs(seen, 1);
  assert.equal(seen[0].message, 'این دسته‌بندی از قبل وجود دارد.');
  assert.equal(seen.length, 1);
  assert.deepEqual(await storedCategories(page), ['ابزار', 'رنگ']);
  await context.close();
});
