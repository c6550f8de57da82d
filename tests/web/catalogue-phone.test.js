// The catalogue file on a phone, where customers open what a shop sends them
// by a messenger: nothing to scroll sideways, text that can be read, a bar
// that a thumb can use; the table where it fits, cards where it does not,
// and the table again on paper.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { SHOP, settingsRecord, downloadFrom, openFile } = require('./publish-helpers');
const { seed } = require('./data-helpers');

const env = usePage();

const LONG = {
  id: 9, sku: 'RS68A8840S9-LONG-MODEL-CODE-0001', category: 'لوازم خانگی بزرگ', status: 'ناموجود', url: 'shop.example/f',
  name: 'یخچال فریزر ساید بای ساید سامسونگ مدل RS68A8840S9 با آب‌سردکن و یخ‌ساز خودکار',
  description: 'NoSpacesAtAllInThisVeryLongDescriptionWordThatMustWrapSomewhere_0123456789',
  price: 999999999999995, discountPrice: 999999999999995, purchasePrice: 999999999999995,
  wholesalePrice: 999999999999995, consumerPrice: 999999999999995,
};

// How the opened catalogue reads at its current width.
function phoneLook() {
  const root = document.documentElement;
  const small = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.data.trim() || el.closest('script, style') || !el.getClientRects().length) continue;
    const size = parseFloat(getComputedStyle(el).fontSize);
    if (size < 10) small.add(`${el.tagName.toLowerCase()}.${el.className} ${size}px`);
  }
  const controls = [...document.querySelectorAll('.bar input, .bar select, .bar button')].map((c) => {
    const r = c.getBoundingClientRect();
    return { id: c.id || c.textContent, width: r.width, height: r.height };
  });
  return {
    sideways: root.scrollWidth - root.clientWidth,
    small: [...small],
    controls,
    rows: [...new Set([...document.querySelectorAll('tr.item')].map((r) => getComputedStyle(r).display))],
  };
}

test('from 320 px up: no sideways scrolling, text of 10 px or more, 44 px bar targets, cards only below 700 px', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: [...SHOP, LONG] });
  for (const theme of ['classic', 'modern', 'compact']) {
    await seed(page, { settings: settingsRecord({ theme, priceMode: 'all', currency: 'toman', phone: '021-555' }), adText: 'ارسال رایگان' });
    const doc = await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file);
    for (const width of [320, 390, 600, 800, 1366]) {
      await doc.setViewportSize({ width, height: 700 });
      const look = await doc.evaluate(phoneLook);
      const label = `${theme} at ${width} px`;
      assert.ok(look.sideways <= 1, `${label}: the page scrolls ${look.sideways} px sideways`);
      assert.deepEqual(look.small, [], `${label}: text under 10 px`);
      assert.equal(look.controls.length, 4, label);
      for (const c of look.controls) assert.ok(c.width >= 44 && c.height >= 44, `${label}: ${c.id} is ${c.width} x ${c.height}`);
      assert.deepEqual(look.rows, [width <= 700 ? 'grid' : 'table-row'], label);
    }
    await doc.close();
  }
  await context.close();
});

test('cards follow the bar as the rows did, and paper keeps the table', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: [...SHOP, LONG] });
  const doc = await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file);
  await doc.setViewportSize({ width: 390, height: 700 });
  const shown = () => doc.evaluate(() => [...document.querySelectorAll('tr.item')]
    .map((r) => [r.cells[1].firstChild.textContent, getComputedStyle(r).display]));
  await doc.fill('#search', 'lamp');
  assert.deepEqual((await shown()).filter(([, d]) => d !== 'none'), [['Lamp Alpha', 'grid']]);
  await doc.fill('#search', '');
  assert.deepEqual(new Set((await shown()).map(([, d]) => d)), new Set(['grid']));
  await doc.emulateMedia({ media: 'print' });
  assert.deepEqual(new Set((await shown()).map(([, d]) => d)), new Set(['table-row']));
  assert.equal(await doc.evaluate(() => getComputedStyle(document.querySelector('.table thead')).display), 'table-header-group');
  await context.close();
});
