'use strict';

// The first screen: a new shop is shown how to start, the lost-data text
// only where the browser kept marks of earlier work; the editor adds the
// first category in place; at 1366x768 ten product rows show under the
// toolbars.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { usePage, newTestContext, ROOT } = require('./harness');
const { openWith } = require('./sheets-helpers');
const { product, storedProducts, storedCategories } = require('./data-helpers');

const env = usePage();
const AV = 'موجود';

function emptyNotice(page) {
  return page.evaluate(() => {
    const shown = (id) => !document.getElementById(id).hidden;
    return {
      notice: shown('emptyStoreNotice'),
      lost: shown('emptyStoreLost'),
      actions: [...document.querySelectorAll('#emptyStoreNotice .empty-store-actions button')]
        .filter((b) => !b.hidden).map((b) => b.textContent),
    };
  });
}

test('an empty shop: the first actions; why data may be missing only after earlier work or on another port', async () => {
  // The built page opened from disk: no port, so no other address either.
  const context = await newTestContext(env.browser);
  const page = await context.newPage();
  await page.goto(pathToFileURL(path.join(ROOT, 'build', 'web', 'index.html')).href);
  await page.waitForFunction(() => window.__tovrelinReady === true);
  const fresh = await emptyNotice(page);
  assert.equal(fresh.notice, true);
  assert.equal(fresh.lost, false, 'a new shop is not told its data may be lost');
  for (const action of ['+ محصول جدید', 'ورود از Excel', 'بازیابی از فایل پشتیبان']) {
    assert.ok(fresh.actions.includes(action), action);
  }
  // "+ محصول جدید" of the notice opens the editor, as the toolbar's does.
  await page.locator('#emptyStoreNotice').getByRole('button', { name: '+ محصول جدید' }).click();
  await page.locator('#productModal.show').waitFor();
  await page.keyboard.press('Escape');

  // The products went, but the browser kept marks of them: the text shows.
  for (const key of ['tovrelin_last_change_v1', 'tovrelin_ad_text_v1']) {
    await page.evaluate((k) => { localStorage.clear(); localStorage.setItem(k, '1'); }, key);
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    assert.equal((await emptyNotice(page)).lost, true, key);
  }
  await context.close();

  // On another port than the usual one (as the tests' host runs): told so.
  const opened = await env.open();
  assert.equal((await emptyNotice(opened.page)).lost, true);
  assert.equal(await opened.page.locator('#emptyStoreAddress').isVisible(), true);
  await opened.context.close();
});

test('the editor on an empty shop adds the first category in place; a save without one keeps what was typed', async () => {
  const opened = await openWith(env);
  const { page } = opened;
  await page.locator('#listTools').getByRole('button', { name: '+ محصول جدید' }).click();
  await page.locator('#productModal.show').waitFor();
  assert.equal(await page.locator('#eCatHint').isVisible(), true, 'the hint says there is no category yet');
  assert.equal(await page.locator('#eNewCategoryName').isVisible(), true);
  await page.fill('#eName', 'دریل');
  await page.fill('#ePrice', '۱۲۰۰');
  await page.click('#eSave');
  await opened.dialogs.until(/ابتدا یک دسته‌بندی ایجاد کنید/);
  assert.equal(await page.locator('#productModal.show').count(), 1, 'the editor stays open');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'eNewCategoryName');

  // A name the list has (by the folding rule) is chosen, not added twice.
  await page.keyboard.type('ابزار برقی');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#eCat'), 'ابزار برقی');
  await page.click('#eNewCategory');
  await page.fill('#eNewCategoryName', 'ابزار\u200cبرقی');
  await page.click('#eAddCategory');
  assert.deepEqual(await page.locator('#eCat option').allTextContents(), ['ابزار برقی']);
  assert.equal(await page.inputValue('#eName'), 'دریل', 'what was typed stays');
  await page.click('#eSave');
  await page.locator('#productModal.show').waitFor({ state: 'detached' });
  const [saved] = await storedProducts(page);
  assert.deepEqual([saved.name, saved.category, saved.price], ['دریل', 'ابزار برقی', 1200]);
  assert.deepEqual(await storedCategories(page), ['ابزار برقی']);
  assert.deepEqual(opened.dialogs.seen, [], 'no alert but the one for the missing category');
  await opened.context.close();
});

test('at 1366x768 ten product rows show whole without scrolling', async () => {
  const products = Array.from({ length: 30 }, (_, i) => product(i + 1, {
    sku: 'SK-' + i, name: 'کالای نمونه ' + (i + 1), category: ['ابزار', 'برق', 'رنگ'][i % 3],
    price: 1250000 + i * 1000, status: AV, description: i % 2 ? 'گارانتی ۱۸ ماهه، رنگ مشکی' : '',
  }));
  const opened = await openWith(env, { products, categories: ['ابزار', 'برق', 'رنگ'] });
  const { page } = opened;
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.locator('#rows tr.product-row').first().waitFor();
  const whole = await page.evaluate(() => [...document.querySelectorAll('#rows tr.product-row')]
    .filter((r) => { const b = r.getBoundingClientRect(); return b.top >= 0 && b.bottom <= innerHeight; }).length);
  assert.ok(whole >= 10, `${whole} rows show whole`);
  await opened.context.close();
});
