// Acting on many products at once: selecting them in the list, the group
// price change with its preview and undo, moving, marking and removing the
// selection, and each price's history.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { descriptionArea } = require('./list-helpers');
const { SETTINGS_KEY, product, openSeeded, reloadReady, storedProducts, waitForStored } = require('./data-helpers');
const { answerDialogs, waitForDialogs, productRow, productModal, saveAndClose } = require('./editor-helpers');
const { chooseFile, excelJsXlsx } = require('./sheets-helpers');

const env = usePage();

const UN = 'ناموجود';

// A whole record whose SKU follows its id.
function item(id, name, category, price, extra = {}) {
  return product(id, { sku: 'S' + id, name, category, price, ...extra });
}

const SHOP = [
  item(1, 'دریل', 'ابزار', 1234567, { purchasePrice: 1000000 }),
  item(2, 'پیچ‌گوشتی', 'ابزار', 250000, { purchasePrice: 200000 }),
  item(3, 'اره', 'ابزار', 0, { purchasePrice: 500000 }),
  item(4, 'هدفون', 'صوتی', 990000),
  item(5, 'بلندگو', 'صوتی', 3000000),
];

function seeded(products = SHOP, local = {}) {
  return openSeeded(env, { products, categories: ['ابزار', 'صوتی', 'خانگی'], local });
}

const byId = (list) => Object.fromEntries(list.map((p) => [p.id, p]));

// Counts the page's read-write transactions of the shop's data from now on
// (the safety copies have a database of their own; a block of records made
// again in idle time only copies what is stored).
function countWrites(page) {
  return page.evaluate(() => {
    window.__writes = 0;
    if (window.__countingWrites) return;
    window.__countingWrites = true;
    const original = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
      const blockOnly = Array.isArray(stores) && stores.join() === 'products,record-blocks';
      if (mode === 'readwrite' && this.name === 'tovrelin_v150' && !blockOnly) window.__writes++;
      return original.call(this, stores, mode, ...rest);
    };
  });
}
const writes = (page) => page.evaluate(() => window.__writes);

// A Persian amount as shown ("۱٬۲۳۴٫۵", "−۵۰") as a number.
function shownNumber(text) {
  const ascii = text.replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06F0)).replace(/[٬,\s]/g, '')
    .replace('٫', '.').replace(/^[\u2212\u200e-]+/, '-');
  return Number(ascii);
}

// The names of the rows whose box is ticked, and of all rows shown.
const tickedNames = (page) => page.$$eval('#rows tr.product-row', (trs) =>
  trs.filter((tr) => tr.querySelector('input.row-tick').checked).map((tr) => tr.querySelector('.name').textContent));

function tickBox(page, name) {
  return productRow(page, name).locator('input.row-tick');
}

const toolbarButton = (page, text) => page.locator('.toolbar').getByRole('button', { name: text, exact: true });
const barButton = (page, text) => page.locator('#selectionBar').getByRole('button', { name: text, exact: true });

test('selection: boxes by the row numbers, kept by product across search and sort, shift-click ranges; off is the usual table', async () => {
  const { context, page } = await seeded();
  const usual = await page.innerHTML('#rows');
  await toolbarButton(page, 'انتخاب گروهی').click();
  assert.equal(await page.locator('#rows td.num input.row-tick').count(), SHOP.length);
  assert.equal(await page.textContent('#selectionCount'), '۰ کالا انتخاب شده');
  assert.equal(await barButton(page, 'حذف').isDisabled(), true, 'nothing to act on yet');

  await tickBox(page, 'دریل').click();
  await tickBox(page, 'هدفون').click();
  assert.equal(await page.textContent('#selectionCount'), '۲ کالا انتخاب شده');
  await page.fill('#q', 'هدف');
  assert.deepEqual(await tickedNames(page), ['هدفون']);
  await page.fill('#q', '');
  await page.selectOption('#sortBy', 'priceDesc');
  assert.deepEqual(await tickedNames(page), ['دریل', 'هدفون'], 'still ticked after search and sort, in the new order');

  // Price order: بلندگو, دریل, هدفون, پیچ‌گوشتی, اره. A click on the number
  // cell ticks too; shift-click ticks everything between.
  await productRow(page, 'بلندگو').locator('td.num').click();
  await tickBox(page, 'پیچ‌گوشتی').click({ modifiers: ['Shift'] });
  assert.deepEqual(await tickedNames(page), ['بلندگو', 'دریل', 'هدفون', 'پیچ‌گوشتی']);
  await tickBox(page, 'بلندگو').click();
  await tickBox(page, 'هدفون').click({ modifiers: ['Shift'] });
  assert.deepEqual(await tickedNames(page), ['پیچ‌گوشتی'], 'a shift-click range unticks as well');

  // The heading's box ticks what is shown, not what search hides.
  await page.fill('#q', 'ابزار');
  await page.check('#selectShown');
  await page.fill('#q', '');
  assert.deepEqual(await tickedNames(page), ['دریل', 'پیچ‌گوشتی', 'اره']);
  assert.equal(await page.locator('#selectShown').evaluate((b) => b.indeterminate), true);

  await page.selectOption('#sortBy', 'category');
  await barButton(page, 'لغو انتخاب').click();
  assert.equal(await page.innerHTML('#rows'), usual, 'the table looks exactly as before');
  assert.equal(await page.locator('#selectionBar').isVisible(), false);
  await toolbarButton(page, 'انتخاب گروهی').click();
  assert.deepEqual(await tickedNames(page), [], 'turning it off forgot the selection');

  // A ticked product removed by its own row button no longer counts.
  page.on('dialog', (d) => d.accept());
  await tickBox(page, 'بلندگو').click();
  await tickBox(page, 'اره').click();
  await productRow(page, 'بلندگو').getByRole('button', { name: 'حذف' }).click();
  await productRow(page, 'بلندگو').waitFor({ state: 'detached' });
  assert.equal(await page.textContent('#selectionCount'), '۱ کالا انتخاب شده');
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The preview's rows as [name, old, new, note], amounts as numbers in the display unit.
function previewRows(page) {
  return page.$$eval('#bulkRows tr', (trs) => trs.map((tr) => [...tr.cells].slice(1).map((td) => td.textContent)))
    .then((rows) => rows.map(([name, from, to, note]) => [name, shownNumber(from), to === '—' ? null : shownNumber(to), note]));
}

test('a restore clears the ticks: the same ids may now be other products', async () => {
  const { context, page } = await seeded();
  const seen = answerDialogs(page);
  await toolbarButton(page, 'انتخاب گروهی').click();
  await tickBox(page, 'دریل').click();
  await tickBox(page, 'هدفون').click();
  assert.equal(await page.textContent('#selectionCount'), '۲ کالا انتخاب شده');
  const other = SHOP.map((p) => ({ ...p, name: 'دیگر ' + p.id }));
  await page.setInputFiles('#backupInput', { name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(other)) });
  await waitForDialogs(seen, 2);
  assert.equal(seen[1].message, 'بازیابی با موفقیت انجام شد.');
  assert.equal(await page.textContent('#selectionCount'), '۰ کالا انتخاب شده');
  assert.deepEqual(await tickedNames(page), []);
  await context.close();
});

test('group price change in toman: preview, one write of exactly the previewed prices, stamps, history, undo keeping a later edit', async () => {
  const { context, page } = await seeded(SHOP, { [SETTINGS_KEY]: JSON.stringify({ currency: 'toman' }) });
  const before = byId(await storedProducts(page));
  await page.selectOption('#cat', 'ابزار');
  await toolbarButton(page, 'تغییر گروهی قیمت').click();
  assert.equal(await page.textContent('#bulkScope'), 'این تغییر روی ۳ کالایی اعمال می‌شود که اکنون در لیست نمایش داده می‌شود.');
  await page.selectOption('#bulkOperation', 'increasePercent');
  await page.fill('#bulkValue', '۱۰');
  await page.selectOption('#bulkRound', 'up');
  await page.selectOption('#bulkStep', '5000');
  assert.deepEqual(await previewRows(page), [
    ['اره', 0, null, 'قیمت صفر است؛ تغییر نمی‌کند'],
    ['پیچ‌گوشتی', 25000, 30000, ''],
    ['دریل', 123456.7, 140000, ''],
  ]);
  assert.match(await page.textContent('#bulkSummary'), /۲ کالا تغییر می‌کند\..*۱ کالا بدون قیمت است.*جمع قیمت فروش: ۱۴۸٬۴۵۶٫۷ ← ۱۷۰٬۰۰۰ تومان/);

  await page.locator('#bulkCancel').click();
  assert.deepEqual(byId(await storedProducts(page)), before, 'cancel writes nothing');

  await toolbarButton(page, 'تغییر گروهی قیمت').click();
  await page.fill('#bulkValue', '10');
  await page.selectOption('#bulkRound', 'up');
  await page.selectOption('#bulkStep', 'custom');
  await page.fill('#bulkStepText', '۲٬۵۰۰');
  const previewed = (await previewRows(page)).filter(([, , to, note]) => to !== null && note === '');
  await countWrites(page);
  await page.getByRole('button', { name: 'اعمال تغییر' }).click();
  await page.locator('.notice', { hasText: 'قیمت ۲ کالا تغییر کرد' }).waitFor();
  assert.equal(await writes(page), 1, 'one database write');
  let stored = byId(await storedProducts(page));
  const byName = Object.fromEntries(Object.values(stored).map((p) => [p.name, p]));
  assert.deepEqual(previewed.map(([name, , to]) => [name, to * 10]), previewed.map(([name]) => [name, byName[name].price]),
    'what is written is what the preview showed');
  assert.deepEqual([stored[1].price, stored[2].price], [1375000, 275000]);
  assert.deepEqual([stored[1].previousPrice, stored[2].previousPrice], [1234567, 250000]);
  assert.equal(stored[1].updatedAt, stored[2].updatedAt);
  assert.deepEqual(stored[1].priceHistory, { price: [{ at: stored[1].updatedAt, from: 1234567, to: 1375000, source: 'group' }] });
  assert.deepEqual(stored[3], before[3], 'a zero price is left alone');
  assert.deepEqual(stored[4], before[4], 'out of scope');
  assert.equal(await page.textContent('#rows tr.product-row:has-text("دریل") .price'), '۱۳۷٬۵۰۰');

  // An unrelated edit made since: a new description for the drill.
  await (await descriptionArea(productRow(page, 'دریل'))).fill('با کیف');
  await waitForStored(page, (list) => list.find((p) => p.id === 1).description === 'با کیف');
  const describedAt = (await storedProducts(page)).find((p) => p.id === 1).updatedAt;
  await countWrites(page);
  await page.locator('.notice').getByRole('button', { name: 'بازگرداندن' }).click();
  await page.locator('.notice', { hasText: 'تغییر بازگردانده شد.' }).waitFor();
  assert.equal(await writes(page), 1);
  stored = byId(await storedProducts(page));
  assert.deepEqual(stored[2], before[2], 'exactly as before');
  assert.deepEqual(stored[1], { ...before[1], description: 'با کیف', updatedAt: describedAt }, 'the later edit is kept');
  await reloadReady(page);
  assert.deepEqual(byId(await storedProducts(page)), stored);
  assert.equal(await page.locator('.notice').count(), 0, 'undo lasts until the page is closed');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('from another price on the selection, zero prices included when ticked; a negative result is refused and listed', async () => {
  const { context, page } = await seeded();
  await toolbarButton(page, 'انتخاب گروهی').click();
  for (const name of ['دریل', 'پیچ‌گوشتی', 'اره', 'هدفون']) await tickBox(page, name).click();
  await barButton(page, 'تغییر گروهی قیمت').click();
  assert.equal(await page.textContent('#bulkScope'), 'این تغییر روی ۴ کالای انتخاب‌شده اعمال می‌شود.');
  await page.selectOption('#bulkOperation', 'decreaseAmount');
  await page.fill('#bulkValue', '300,000');
  assert.match(await page.textContent('#bulkSummary'), /۱ کالا رد شد، چون قیمت جدید کمتر از صفر می‌شود: پیچ‌گوشتی/);
  assert.deepEqual((await previewRows(page)).find(([name]) => name === 'پیچ‌گوشتی'), ['پیچ‌گوشتی', 250000, -50000, 'رد شد: کمتر از صفر']);

  await page.selectOption('#bulkField', 'wholesalePrice');
  await page.selectOption('#bulkOperation', 'fromPrice');
  await page.selectOption('#bulkSource', 'purchasePrice');
  await page.fill('#bulkValue', '15');
  assert.equal(await page.textContent('#bulkError'), '');
  assert.match(await page.textContent('#bulkSummary'), /^۰ کالا تغییر می‌کند\./, 'partner prices are all 0: left alone');
  assert.equal(await page.locator('#bulkApply').isDisabled(), true);
  await page.check('#bulkZero');
  await page.fill('#bulkValue', '15x');
  assert.equal(await page.textContent('#bulkError'), 'درصد «15x» خوانده نشد.');
  assert.equal(await page.locator('#bulkApply').isDisabled(), true);
  await page.fill('#bulkValue', '15');
  await page.getByRole('button', { name: 'اعمال تغییر' }).click();
  await page.locator('.notice', { hasText: 'قیمت ۳ کالا تغییر کرد' }).waitFor();
  const stored = byId(await storedProducts(page));
  assert.deepEqual([1, 2, 3, 4].map((id) => stored[id].wholesalePrice), [1150000, 230000, 575000, 0], 'the headphones have no purchase price');
  assert.deepEqual([stored[1].previousPrice, stored[4].updatedAt], [undefined, undefined], 'previousPrice is the sale price\'s');
  assert.equal(typeof stored[1].updatedAt, 'string');
  assert.equal(await page.textContent('#selectionCount'), '۰ کالا انتخاب شده', 'cleared after the action');
  await context.close();
});

test('the preview never cuts an amount short: fifteen digits show whole at 800 px', async () => {
  const { context, page } = await seeded([item(1, 'گوشی با نامی بسیار بلند برای پر کردن ستون نام کالا', 'موبایل', 985000000000000)]);
  await page.setViewportSize({ width: 800, height: 900 });
  await toolbarButton(page, 'تغییر گروهی قیمت').click();
  await page.fill('#bulkValue', '10');
  await page.locator('table.bulk-preview tbody tr').first().waitFor();
  const cut = await page.$$eval('table.bulk-preview tbody td.amount', (tds) =>
    tds.filter((td) => td.scrollWidth > td.clientWidth).map((td) => td.textContent));
  assert.deepEqual(cut, []);
  await context.close();
});

test('a long preview draws the rows in view; scrolling brings any row, with its numbers', async () => {
  const name = (n) => 'کالا ' + String(n).padStart(3, '0'); // in list order
  const many = Array.from({ length: 500 }, (_, i) => item(i + 1, name(i + 1), 'ابزار', (i + 1) * 1000));
  const { context, page } = await seeded(many);
  await toolbarButton(page, 'تغییر گروهی قیمت').click();
  await page.selectOption('#bulkOperation', 'increaseAmount');
  await page.fill('#bulkValue', '500');
  const drawn = await page.locator('#bulkRows tr').count();
  assert.ok(drawn > 10 && drawn < 100, `${drawn} rows drawn of 500`);
  await page.locator('#bulkPreviewBox').evaluate((box) => { box.scrollTop = box.scrollHeight; });
  await page.waitForFunction(() => document.querySelector('#bulkRows tr:last-child td').textContent === '۵۰۰');
  assert.deepEqual((await previewRows(page)).at(-1), [name(500), 500000, 500500, '']);
  await page.locator('#bulkPreviewBox').evaluate((box) => { box.scrollTop = box.scrollHeight / 2; });
  await page.waitForFunction(() => document.querySelector('#bulkRows tr:first-child td').textContent !== '۱');
  // Read while the drawing holds still: a scroll may still be drawing rows.
  let rows;
  let shown;
  do {
    shown = await page.textContent('#bulkRows tr:first-child td');
    rows = await previewRows(page);
  } while (shown !== await page.textContent('#bulkRows tr:first-child td'));
  const number = shownNumber(shown);
  assert.deepEqual(rows[0], [name(number), number * 1000, number * 1000 + 500, ''], 'each drawn row is its own product');
  await context.close();
});

test('move, mark and remove the selection; removing asks once with the count and can be undone', async () => {
  const { context, page } = await seeded();
  const dialogs = answerDialogs(page, [false, true]);
  const before = byId(await storedProducts(page));
  await toolbarButton(page, 'انتخاب گروهی').click();
  const tick = async (...names) => { for (const n of names) await tickBox(page, n).click(); };

  await tick('دریل', 'هدفون');
  await barButton(page, 'انتقال به دسته‌بندی').click();
  await page.selectOption('#moveCategory', 'خانگی');
  await page.locator('#moveModal').getByRole('button', { name: 'انتقال' }).click();
  await page.locator('.notice', { hasText: 'دسته‌بندی ۲ کالا تغییر کرد' }).waitFor();
  let stored = byId(await storedProducts(page));
  assert.deepEqual([stored[1].category, stored[4].category, stored[2].category], ['خانگی', 'خانگی', 'ابزار']);

  await tick('دریل', 'اره');
  await barButton(page, 'تغییر به ناموجود').click();
  await page.locator('.notice', { hasText: 'وضعیت ۲ کالا تغییر کرد' }).waitFor();
  stored = byId(await storedProducts(page));
  assert.deepEqual([stored[1].status, stored[1].stock, stored[3].status, stored[3].stock], [UN, 0, UN, 0]);
  assert.equal(stored[1].category, 'خانگی', 'the earlier move stays');

  await tick('پیچ‌گوشتی', 'بلندگو');
  await countWrites(page);
  await barButton(page, 'حذف').click();
  await waitForDialogs(dialogs, 1);
  assert.equal((await storedProducts(page)).length, 5, 'answered no: nothing removed');
  await barButton(page, 'حذف').click();
  await page.locator('.notice', { hasText: '۲ کالا حذف شد' }).waitFor();
  assert.deepEqual(dialogs.map((d) => d.message), ['۲ کالای انتخاب‌شده حذف شود؟', '۲ کالای انتخاب‌شده حذف شود؟']);
  assert.equal(await writes(page), 1);
  assert.deepEqual((await storedProducts(page)).map((p) => p.id).sort(), [1, 3, 4]);
  assert.equal(await productRow(page, 'بلندگو').count(), 0);

  await page.locator('.notice').getByRole('button', { name: 'بازگرداندن' }).click();
  await page.locator('.notice', { hasText: 'تغییر بازگردانده شد.' }).waitFor();
  stored = byId(await storedProducts(page));
  assert.deepEqual([stored[2], stored[5]], [before[2], before[5]]);
  assert.deepEqual(await page.evaluate(() => products.map((p) => p.id)), [1, 2, 3, 4, 5], 'back in their places');
  assert.equal(await productRow(page, 'بلندگو').count(), 1);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('price history: the editor and an import add to it, the editor shows the sale price\'s with date and source', async () => {
  const { context, page } = await seeded([item(1, 'دریل', 'ابزار', 100000), item(2, 'اره', 'ابزار', 50000)]);
  const dialogs = answerDialogs(page);
  await productRow(page, 'دریل').getByRole('button', { name: 'ویرایش' }).click();
  assert.equal(await page.locator('#ePriceHistory').isVisible(), false, 'no history yet');
  await page.fill('#ePrice', '120000');
  await page.fill('#eConsumerPrice', '130000');
  await saveAndClose(page);
  let [drill] = await storedProducts(page);
  assert.deepEqual(drill.priceHistory, {
    price: [{ at: drill.updatedAt, from: 100000, to: 120000, source: 'editor' }],
    consumerPrice: [{ at: drill.updatedAt, from: 0, to: 130000, source: 'editor' }],
  });

  await chooseFile(page, 'excelInput', 'list.xlsx', await excelJsXlsx([['نام کالا', 'قیمت فروش'], ['دریل', 150000], ['اره', 50000], ['سوهان', 7000]]));
  await page.getByRole('button', { name: 'ورود کالاها', exact: true }).click();
  await waitForDialogs(dialogs, 1);
  assert.match(dialogs[0].message, /^ورود اطلاعات انجام شد/, 'one summary');
  await page.locator('.notice', { hasText: 'ورود از Excel: قیمت ۱ کالا تغییر کرد و ۱ کالای جدید اضافه شد.' }).waitFor();
  assert.equal(dialogs.length, 1, 'no second alert');
  await page.locator('.notice').getByRole('button', { name: 'نمایش تغییرات' }).click();
  const listed = await page.$$eval('#importChangesBody tr', (trs) => trs.map((tr) => tr.textContent));
  assert.deepEqual(listed, ['کالاقیمتقبل ← بعد (ریال)', 'دریلقیمت فروش۱۲۰٬۰۰۰ ← ۱۵۰٬۰۰۰', 'کالاقیمت فروش (ریال)', 'سوهان۷٬۰۰۰']);
  await page.locator('#importChangesClose').click();

  [drill] = await storedProducts(page);
  assert.deepEqual(drill.priceHistory.price.map((e) => [e.from, e.to, e.source]), [[100000, 120000, 'editor'], [120000, 150000, 'import']]);
  assert.equal((await storedProducts(page))[1].priceHistory, undefined, 'an unchanged price adds nothing');

  await reloadReady(page);
  await productRow(page, 'دریل').getByRole('button', { name: 'ویرایش' }).click();
  const date = new Date(drill.priceHistory.price[1].at).toLocaleDateString('fa-IR');
  assert.deepEqual(await page.$$eval('#ePriceHistory li', (lis) => lis.map((li) => [...li.children].map((s) => s.textContent))), [
    [date, '۱۲۰٬۰۰۰ ← ۱۵۰٬۰۰۰', 'ورود از Excel'],
    [new Date(drill.priceHistory.price[0].at).toLocaleDateString('fa-IR'), '۱۰۰٬۰۰۰ ← ۱۲۰٬۰۰۰', 'ویرایشگر'],
  ], 'newest first');
  assert.match(date, /^۱۴[۰-۹]{2}\//, 'Solar Hijri year');
  assert.equal(await page.textContent('#ePriceHistory h3'), 'تاریخچه قیمت');
  await productModal(page).getByRole('button', { name: 'انصراف' }).click();
  assert.deepEqual(page.errors, []);
  await context.close();
});
