// Prices that follow costs and currency rates: the rates window, a
// category's rule, re-pricing previewed, applied as one operation and undone,
// and prices typed by hand since the last re-pricing kept apart.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { product, openSeeded, storedProducts, waitForStored } = require('./data-helpers');
const { answerDialogs, productRow, productModal, saveAndClose } = require('./editor-helpers');

const env = usePage();

// 200 phones bought in dollars (10.00 … 10.199), and two tools without a rule.
function shop() {
  const phones = Array.from({ length: 200 }, (_, i) => product(i + 1, {
    sku: 'P' + (i + 1), name: 'گوشی ' + (i + 1), category: 'موبایل', price: 1000, cost: (10 + i / 1000).toFixed(3).replace(/0+$/, '').replace(/\.$/, ''), costCurrency: 'USD',
  }));
  const tools = [
    product(201, { sku: 'T1', name: 'دریل', category: 'ابزار', price: 5000000 }),
    product(202, { sku: 'T2', name: 'اره', category: 'ابزار', price: 700000, purchasePrice: 500000 }),
  ];
  return phones.concat(tools);
}

const byId = (list) => Object.fromEntries(list.map((p) => [p.id, p]));

// The price a phone gets at this rate with 20 % margin, rounded up to
// 100,000 rial: worked out in whole numbers (cost is thousandths of a dollar).
function expectedPhone(id, rate) {
  const thousandths = BigInt(10000 + id - 1);
  const raw = thousandths * BigInt(rate) * 120n; // ÷ 1000 ÷ 100
  const step = 100000n * 100000n;
  return Number(((raw + step - 1n) / step) * 100000n);
}

async function typeRate(page, label, rate) {
  await page.getByRole('button', { name: 'نرخ ارز', exact: true }).click();
  await page.getByLabel('نرخ تازه ' + label + ' (ریال)').fill(rate);
  await page.locator('#ratesModal').getByRole('button', { name: 'ذخیره نرخ‌ها' }).click();
}

function changeSets(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('tovrelin_v150');
    req.onsuccess = () => {
      const all = req.result.transaction('change-sets').objectStore('change-sets').getAll();
      all.onsuccess = () => { req.result.close(); resolve(all.result); };
      all.onerror = () => reject(all.error);
    };
  }));
}

// The reasons of the safety copies kept, read from their own database.
function safetyCopyReasons(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('tovrelin_safety_copies');
    req.onsuccess = () => {
      const db = req.result;
      const names = [...db.objectStoreNames];
      const tx = db.transaction(names);
      const reasons = [];
      for (const name of names) {
        tx.objectStore(name).getAll().onsuccess = (ev) => {
          for (const v of ev.target.result) if (v && typeof v.reason === 'string') reasons.push(v.reason);
        };
      }
      tx.oncomplete = () => { db.close(); resolve(reasons); };
      tx.onerror = () => reject(tx.error);
    };
  }));
}

async function setCategoryRule(page, category) {
  await page.getByRole('button', { name: 'قاعده قیمت', exact: true }).click();
  const modal = page.locator('#rulesModal');
  await modal.getByLabel('دسته‌بندی', { exact: true }).selectOption(category);
  await modal.getByLabel('کدام قیمت').selectOption('price');
  await modal.getByLabel('قیمت از کجا').selectOption('cost');
  await modal.getByLabel('درصد سود').fill('۲۰');
  await modal.getByLabel('گرد کردن', { exact: true }).selectOption('up');
  await modal.getByLabel('پله گرد کردن (ریال)').fill('۱۰۰٬۰۰۰');
  await modal.getByRole('button', { name: 'ذخیره قاعده' }).click();
  return modal;
}

test('a category\'s rule over 200 products: a rate typed, the re-pricing previewed, applied as one operation and undone', async () => {
  const { page } = await openSeeded(env, { products: shop(), categories: ['موبایل', 'ابزار'] });
  const dialogs = answerDialogs(page);
  await typeRate(page, 'دلار آمریکا', '۱٬۱۷۰٬۰۰۰');
  const usdRow = page.locator('#ratesRows tr[data-code="USD"]');
  assert.equal(await usdRow.locator('td.amount').textContent(), '۱٬۱۷۰٬۰۰۰');
  // A rate that does not read is named, and nothing is stored for it.
  await page.getByLabel('نرخ تازه یورو (ریال)').fill('۱۲,۵');
  await page.locator('#ratesModal').getByRole('button', { name: 'ذخیره نرخ‌ها' }).click();
  assert.equal(await page.textContent('#ratesError'), 'نرخ «۱۲,۵» خوانده نشد.');
  assert.deepEqual(Object.keys(JSON.parse(await page.evaluate(() => localStorage.getItem('tovrelin_rates_v1')))), ['USD']);
  await page.locator('#ratesModal').getByRole('button', { name: 'بستن' }).click();

  const modal = await setCategoryRule(page, 'موبایل');
  assert.match(await modal.locator('#rulesList').textContent(), /قیمت خرید × نرخ ارز \+ ۲۰٪ سود، گرد به بالا با پله ۱۰۰٬۰۰۰ ریال/);
  await modal.getByRole('button', { name: 'به‌روزرسانی قیمت‌ها' }).click();
  const reprice = page.locator('#repriceModal');
  await reprice.waitFor({ state: 'visible' });
  assert.match(await page.textContent('#repriceSummary'), /^۲۰۰ قیمت از ۲۰۰ کالا تغییر می‌کند\./);
  const first = await page.locator('#repriceRows tr').first().locator('td').allTextContents();
  // 10 × 1,170,000 × 1.2 = 14,040,000, up to 14,100,000.
  assert.deepEqual(first.slice(0, 6), ['۱', 'گوشی 1', 'قیمت فروش', '۱٬۰۰۰', '۱۴٬۱۰۰٬۰۰۰', '+۱۴٬۰۹۹٬۰۰۰']);
  await reprice.getByRole('button', { name: 'اعمال تغییر' }).click();
  await reprice.waitFor({ state: 'hidden' });

  const stored = byId(await storedProducts(page));
  for (let id = 1; id <= 200; id++) assert.equal(stored[id].price, expectedPhone(id, 1170000), 'phone ' + id);
  assert.equal(stored[1].previousPrice, 1000);
  assert.deepEqual(stored[1].priceHistory.price.map((e) => [e.from, e.to, e.source]), [[1000, 14100000, 'reprice']]);
  assert.equal(stored[201].price, 5000000, 'a category without a rule keeps its typed prices');
  const sets = (await changeSets(page)).filter((s) => s.op === 'reprice');
  assert.equal(sets.length, 1, 'one operation');
  assert.equal(sets[0].keys.length, 200);
  const copies = await safetyCopyReasons(page);
  assert.ok(copies.includes('reprice'), 'a safety copy before it: ' + copies);
  assert.deepEqual(dialogs, []);

  // The rate moves: the preview names the old and new price of each.
  await typeRate(page, 'دلار آمریکا', '1200000');
  await page.locator('#ratesModal').getByRole('button', { name: 'به‌روزرسانی قیمت‌ها' }).click();
  await reprice.waitFor({ state: 'visible' });
  const moved = await page.locator('#repriceRows tr').first().locator('td').allTextContents();
  assert.deepEqual(moved.slice(3, 6), ['۱۴٬۱۰۰٬۰۰۰', '۱۴٬۴۰۰٬۰۰۰', '+۳۰۰٬۰۰۰']);
  await reprice.getByRole('button', { name: 'اعمال تغییر' }).click();
  await reprice.waitFor({ state: 'hidden' });
  await waitForStored(page, (list) => byId(list)[1].price === 14400000);
  // Undone, as a group change is.
  await page.locator('.notice').getByRole('button', { name: 'بازگرداندن' }).click();
  const back = byId(await waitForStored(page, (list) => byId(list)[1].price === 14100000));
  for (let id = 1; id <= 200; id++) assert.equal(back[id].price, expectedPhone(id, 1170000), 'phone ' + id + ' back');
  assert.deepEqual(back[1].priceHistory.price.map((e) => e.to), [14100000]);
});

test('a price typed by hand after the last re-pricing is listed apart and kept unless ticked; a product\'s own rule wins', async () => {
  const { page } = await openSeeded(env, { products: shop().slice(0, 3).concat(shop().slice(200)), categories: ['موبایل', 'ابزار'] });
  await typeRate(page, 'دلار آمریکا', '1000000');
  await page.locator('#ratesModal').getByRole('button', { name: 'بستن' }).click();
  const modal = await setCategoryRule(page, 'موبایل');
  await modal.getByRole('button', { name: 'بستن' }).click();
  await page.getByRole('button', { name: 'به‌روزرسانی قیمت‌ها', exact: true }).click();
  const reprice = page.locator('#repriceModal');
  await reprice.getByRole('button', { name: 'اعمال تغییر' }).click();
  await reprice.waitFor({ state: 'hidden' });
  await waitForStored(page, (list) => byId(list)[1].price === 12000000);

  // Two prices typed in the editor after it.
  for (const [name, typed] of [['گوشی 2', '13,000,000'], ['گوشی 3', '9,990,000']]) {
    await productRow(page, name).getByRole('button', { name: 'ویرایش' }).click();
    await page.fill('#ePrice', typed);
    await saveAndClose(page);
  }
  // And one product given its own rule from the editor.
  await productRow(page, 'گوشی 1').getByRole('button', { name: 'ویرایش' }).click();
  await productModal(page).getByRole('button', { name: 'قاعده قیمت این کالا' }).click();
  const rules = page.locator('#rulesModal');
  assert.equal(await rules.getByLabel('دسته‌بندی', { exact: true }).isVisible(), false);
  await rules.getByLabel('قیمت از کجا').selectOption('cost');
  await rules.getByLabel('درصد سود').fill('50');
  await rules.getByLabel('گرد کردن', { exact: true }).selectOption('none');
  await rules.getByRole('button', { name: 'ذخیره قاعده' }).click();
  await rules.getByRole('button', { name: 'بستن' }).click();
  await productModal(page).getByRole('button', { name: 'انصراف' }).click();

  await typeRate(page, 'دلار آمریکا', '1100000');
  await page.locator('#ratesModal').getByRole('button', { name: 'به‌روزرسانی قیمت‌ها' }).click();
  await reprice.waitFor({ state: 'visible' });
  assert.deepEqual(await page.$$eval('#repriceRows tr', (trs) => trs.map((tr) => tr.children[1].textContent + ' ' + tr.children[4].textContent)),
    ['گوشی 1 ۱۶٬۵۰۰٬۰۰۰']);
  assert.deepEqual(await page.$$eval('#repriceApart tr', (trs) => trs.map((tr) => tr.children[1].textContent + ' ' + tr.children[3].textContent + ' → ' + tr.children[4].textContent)),
    ['گوشی 2 ۱۳٬۰۰۰٬۰۰۰ → ۱۳٬۳۰۰٬۰۰۰', 'گوشی 3 ۹٬۹۹۰٬۰۰۰ → ۱۳٬۳۰۰٬۰۰۰']);
  await page.getByLabel('تغییر کند: گوشی 3، قیمت فروش').check();
  await reprice.getByRole('button', { name: 'اعمال تغییر' }).click();
  await reprice.waitFor({ state: 'hidden' });
  const stored = byId(await waitForStored(page, (list) => byId(list)[3].price === 13300000));
  assert.equal(stored[1].price, 16500000, 'its own rule: 11 × 1,100,000 × 1.5');
  assert.equal(stored[2].price, 13000000, 'the hand-typed price stays');
});

test('the rates are the shop\'s: clearing removes them, and the safety copy it leaves brings them back', async () => {
  const { page } = await openSeeded(env, { products: shop().slice(0, 3), categories: ['موبایل', 'ابزار'] });
  answerDialogs(page);
  await typeRate(page, 'دلار آمریکا', '۱٬۱۷۰٬۰۰۰');
  await page.locator('#ratesModal').getByRole('button', { name: 'بستن' }).click();
  const rates = () => page.evaluate(() => localStorage.getItem('tovrelin_rates_v1'));
  const typed = await rates();
  assert.ok(typed && typed.includes('USD'));
  await page.getByRole('button', { name: 'پاک کردن کلیه اطلاعات' }).click();
  await page.waitForFunction(() => products.length === 0);
  assert.equal(await rates(), null, 'cleared with the rest');
  await page.getByRole('button', { name: 'نسخه‌های ایمنی' }).click();
  await page.locator('#copiesList').getByRole('button', { name: 'بازگردانی' }).first().click();
  await page.waitForFunction(() => products.length === 3);
  assert.equal(await rates(), typed, 'back with the products');
});
