// A barcode scanner types fast and presses Enter: its code opens the product
// in the search box and where no field has the focus, through the Persian
// keyboard layout too; typing by hand searches as before. A search typed on
// the wrong layout shows what the other layout finds.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { product, openSeeded } = require('./data-helpers');

const env = usePage();

const SHOP = [
  product(1, { sku: 'AB-12', name: 'کابل شارژ', price: 120000 }),
  product(2, { sku: '4006381333931', name: 'Samsung A55', price: 990000 }),
  product(3, { sku: 'DUP-7', name: 'لامپ ۱', price: 1000 }),
  product(4, { sku: 'dup-7', name: 'لامپ ۲', price: 2000 }),
  product(5, { sku: 'DUP-70', name: 'لامپ ۳', price: 3000 }),
];

// Latin keys of the Persian layout's letters, so the key events carry the
// physical key a scanner presses under that layout.
const LATIN_KEY = { 'ش': 'a', 'ذ': 'b', 'ض': 'q' };

// Each key sent as a scanner sends it (the key's code and the character the
// layout gives), stamped `gap` ms apart as a scanner's keys are, then Enter.
// The stamp is the key's time the page sees (event.timeStamp); on a busy
// machine the round trip per key would otherwise space them further.
async function typeKeys(page, text, gap) {
  const cdp = await page.context().newCDPSession(page);
  const sent = [];
  let at = Date.now() / 1000;
  const send = (key, code, keyCode, textOf) => {
    const timestamp = at;
    at += gap / 1000;
    sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, windowsVirtualKeyCode: keyCode, text: textOf, timestamp }));
    sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode, timestamp }));
  };
  for (const ch of text) {
    const latin = (LATIN_KEY[ch] || ch).toUpperCase();
    const digit = /[0-9۰-۹]/.test(ch) ? String(ch.charCodeAt(0) & 0xF) : '';
    const code = digit ? 'Digit' + digit : /[A-Z]/.test(latin) ? 'Key' + latin : 'Minus';
    send(ch, code, digit ? 48 + Number(digit) : latin.charCodeAt(0), ch);
    await new Promise((resolve) => setTimeout(resolve, gap));
  }
  send('Enter', 'Enter', 13, '\r');
  await Promise.all(sent);
  await cdp.detach();
}

const editorOpen = (page) => page.waitForSelector('#productModal.show');
const shownNames = (page) => page.$$eval('#rows tr.product-row .name', (els) => els.map((el) => el.textContent));

async function closeEditor(page) {
  await page.keyboard.press('Escape');
  await page.waitForSelector('#productModal.show', { state: 'hidden' });
}

test('scanned codes open their product: in the search box, with no field focused, through the Persian layout', async () => {
  const { page } = await openSeeded(env, { products: SHOP });
  const cases = [
    // where the focus is, what the scanner types, the SKU opened
    ['search box', 'AB-12', 'AB-12'],
    ['nowhere', '4006381333931', '4006381333931'],
    ['search box', 'شذ-۱۲', 'AB-12'], // "ab-12" on the Persian layout
    ['nowhere', '۴۰۰۶۳۸۱۳۳۳۹۳۱', '4006381333931'],
  ];
  for (const [where, typed, sku] of cases) {
    if (where === 'search box') {
      await page.fill('#q', 'کابل');
      await page.focus('#q');
    } else {
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
    }
    await typeKeys(page, typed, 5);
    await editorOpen(page);
    assert.equal(await page.inputValue('#eSku'), sku, `${where}: ${typed}`);
    await closeEditor(page);
    // The scanned keys did not stay in the search box.
    if (where === 'search box') assert.equal(await page.inputValue('#q'), 'کابل', typed);
  }
  assert.deepEqual(page.errors, []);
});

test('several products with the code are listed; an unknown code offers a new product with it', async () => {
  const { page } = await openSeeded(env, { products: SHOP });
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await typeKeys(page, 'dup-7', 5);
  await page.waitForFunction(() => document.querySelector('#notices [data-kind="scan"]'));
  assert.equal(await page.textContent('#notices [data-kind="scan"] .notice-text'), '۲ کالا کد «dup-7» را دارند');
  const names = await shownNames(page);
  assert.ok(names.includes('لامپ ۱') && names.includes('لامپ ۲') && !names.includes('کابل شارژ'), names.join());
  assert.equal(await page.isVisible('#productModal'), false);

  await page.focus('#q');
  await page.fill('#q', '');
  await typeKeys(page, 'شض-۹۹', 5); // "aq-99" on the Persian layout
  await page.waitForFunction(() => /پیدا نشد/.test(document.querySelector('#notices [data-kind="scan"]').textContent));
  assert.equal(await page.textContent('#notices [data-kind="scan"] .notice-text'), 'کالایی با کد «aq-99» پیدا نشد');
  await page.locator('#notices [data-kind="scan"]').getByRole('button', { name: '+ محصول جدید' }).click();
  await editorOpen(page);
  assert.equal(await page.inputValue('#eSku'), 'aq-99');
  assert.equal(await page.textContent('#productModalTitle'), 'محصول جدید');
});

test('typing by hand in the search box searches as before; Enter opens nothing', async () => {
  const { page } = await openSeeded(env, { products: SHOP });
  await page.focus('#q');
  await typeKeys(page, 'AB-12', 120);
  await page.waitForTimeout(200);
  assert.equal(await page.isVisible('#productModal'), false);
  assert.equal(await page.inputValue('#q'), 'AB-12');
  assert.deepEqual(await shownNames(page), ['کابل شارژ']);
  assert.equal(await page.locator('#notices [data-kind="scan"]').count(), 0);
});

test('a search typed on the wrong layout shows what the other layout finds, and one click takes its text', async () => {
  const { page } = await openSeeded(env, { products: SHOP });
  const cases = [
    // typed, line shown, names listed
    ['سشئسعدل', 'نتیجه برای «samsung»', ['Samsung A55']], // Latin name on the Persian layout
    [';hfg', 'نتیجه برای «کابل»', ['کابل شارژ']], // Persian name on the Latin layout
  ];
  for (const [typed, line, names] of cases) {
    await page.fill('#q', typed);
    const button = page.getByRole('button', { name: new RegExp(line.replace(/[«»]/g, '.')) });
    await button.waitFor();
    assert.equal(await button.textContent(), line);
    assert.deepEqual(await shownNames(page), names, typed);
    await button.click();
    assert.equal(await page.inputValue('#q'), line.match(/«(.*)»/)[1]);
    assert.deepEqual(await shownNames(page), names);
    assert.equal(await button.isVisible(), false, 'found as typed now: no line');
  }
  // Found on neither layout: no line, an empty list.
  await page.fill('#q', 'qqqq');
  assert.deepEqual(await shownNames(page), []);
  assert.equal(await page.locator('#layoutLine').isVisible(), false);
});
