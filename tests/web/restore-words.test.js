'use strict';

// What a restore says: status words read as the import reads them (an
// unknown one named, nothing stored), and no progress line left behind by
// a file without pictures.

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openWith, chooseFile } = require('./sheets-helpers');
const { pageReadAll } = require('./data-helpers');
const { productModal, saveAndClose, productRow } = require('./editor-helpers');

const env = usePage();

const OLD = [{ id: 1, name: 'قدیمی', category: 'ابزار', status: 'موجود' }];

function restoreFile(page, content) {
  return chooseFile(page, 'backupInput', 'backup.json', Buffer.from(JSON.stringify(content)), 'application/json');
}

test('status words of a restored file are read as the import reads them; the badge survives an editor save', async () => {
  const { context, page, dialogs } = await openWith(env, { products: OLD, categories: ['ابزار'] });
  await restoreFile(page, { categories: ['ابزار'], products: [
    { id: 1, name: 'پیچ', category: 'ابزار', status: 'available', stock: 0 },
    { id: 2, name: 'مهره', category: 'ابزار', status: 'Out of stock' },
    { id: 3, name: 'لامپ', category: 'ابزار', status: 'ناموجود' },
  ] });
  await dialogs.until(/^بازیابی با/);
  const stored = await pageReadAll(page);
  assert.deepEqual(stored.map((p) => [p.name, p.status, p.stock]),
    [['پیچ', 'موجود', 1], ['مهره', 'ناموجود', undefined], ['لامپ', 'ناموجود', undefined]]);
  // No pictures: no progress line («… ۰ از ۰») stays.
  assert.equal(await page.textContent('#outputStatus'), '');
  const badge = (name) => productRow(page, name).locator('.badge').evaluate((b) => [b.textContent, b.className]);
  assert.deepEqual(await badge('پیچ'), ['موجود', 'badge ok']);
  await productRow(page, 'پیچ').getByRole('button', { name: 'ویرایش' }).click();
  await productModal(page).waitFor({ state: 'visible' });
  assert.equal(await page.inputValue('#eStatus'), 'موجود');
  await saveAndClose(page);
  assert.equal((await pageReadAll(page)).find((p) => p.id === 1).status, 'موجود');
  assert.deepEqual(await badge('پیچ'), ['موجود', 'badge ok']);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a restored file with a status word nobody knows is refused, naming the product and the word', async () => {
  const { context, page, dialogs } = await openWith(env, { products: OLD, categories: ['ابزار'] });
  await restoreFile(page, [{ id: 1, name: 'پیچ', status: 'موجود' }, { id: 2, name: 'مهره', status: 'شاید' }]);
  assert.deepEqual(await dialogs.until(/^خطا در بازیابی/), [
    'خطا در بازیابی: کالای شماره 2 فایل، فیلد «وضعیت» (status) «شاید» است که وضعیت شناخته‌شده‌ای نیست؛ وضعیت باید «موجود»، «ناموجود» یا «تماس بگیرید» باشد. هیچ تغییری انجام نشد.',
  ]);
  assert.deepEqual((await pageReadAll(page)).map((p) => p.name), ['قدیمی']);
  await context.close();
});
