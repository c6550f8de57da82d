'use strict';

// Closing the page, or the page's process dying, at the worst moments: a
// description typed just before, and a restore or an import in the middle of
// its write. Afterwards the page finds what was typed, and the old data or
// the new, whole.

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { descriptionArea, shownDescription } = require('./list-helpers');
const { handMadeXlsx } = require('./sheets-helpers');
const { openAnotherWindow, storedState } = require('./safety-helpers');
const { CATEGORY_KEY, openSeeded } = require('./data-helpers');

const env = usePage();

const AV = 'موجود';

test('a description typed and the page closed at once is kept', async () => {
  for (let round = 0; round < 3; round++) {
    const { context, page } = await openSeeded(env, { products: [{ id: 1, name: 'پیچ', category: 'ابزار', status: AV, description: 'قدیمی' }] });
    await (await descriptionArea(page, 1)).fill('نوشته و بسته');
    await page.close();
    const again = await openAnotherWindow(env, context);
    const [p] = (await storedState(again)).products;
    assert.equal(p.description, 'نوشته و بسته', `round ${round}`);
    assert.match(p.updatedAt, /^\d{4}-\d\d-\d\dT/);
    assert.equal(await shownDescription(again, 1), 'نوشته و بسته');
    assert.equal(await again.evaluate(() => localStorage.getItem('tovrelin_unsaved_descriptions_v1')), null);
    await context.close();
  }
});

test('a description typed and the whole browser closed at once is kept', async () => {
  const { context, page } = await openSeeded(env, { products: [{ id: 1, name: 'پیچ', category: 'ابزار', status: AV, description: 'قدیمی' }] });
  // A browser closed whole ends its pages without their page-hide and
  // visibility handlers, and before the delayed save.
  await page.evaluate(() => {
    for (const type of ['pagehide', 'visibilitychange', 'beforeunload', 'unload']) {
      window.addEventListener(type, (e) => e.stopImmediatePropagation(), true);
    }
    const later = window.setTimeout;
    window.setTimeout = (run, delay, ...rest) => later(run, delay === 450 ? 600000 : delay, ...rest);
  });
  await (await descriptionArea(page, 1)).fill('نوشته');
  // Kept already, before any handler of the page's end could run.
  const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('tovrelin_unsaved_descriptions_v1')));
  assert.deepEqual(kept && kept.map((e) => [e.id, e.description]), [[1, 'نوشته']]);
  await page.close();
  const again = await openAnotherWindow(env, context);
  const [p] = (await storedState(again)).products;
  assert.equal(p.description, 'نوشته');
  assert.equal(await shownDescription(again, 1), 'نوشته');
  assert.equal(await again.evaluate(() => localStorage.getItem('tovrelin_unsaved_descriptions_v1')), null);
  await context.close();
});

test('an ad text the browser refuses to store is reported once, not thrown, and stays in the box', async () => {
  const { context, page } = await env.open();
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  await page.evaluate(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'tovrelin_ad_text_v1') throw new DOMException('no room', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  });
  await page.type('#adText', 'تبلیغ');
  assert.deepEqual(dialogs, ['خطا در ذخیره متن تبلیغات: فضای ذخیره‌سازی مرورگر پر است.']);
  assert.equal(await page.inputValue('#adText'), 'تبلیغ');
  assert.deepEqual(page.errors, []);
  await context.close();
});

// 300 products with pictures, so that a whole write takes a while.
function bigShop(prefix, category) {
  return Array.from({ length: 300 }, (_, i) => ({
    id: i + 1, name: `${prefix} ${i + 1}`, category, price: 1000 + i, status: AV,
    imageData: 'data:image/jpeg;base64,' + String.fromCharCode(65 + (i % 26)).repeat(20000),
  }));
}

const OLD = bigShop('کالا', 'قدیم');
const RESTORED = bigShop('بازیابی', 'جدید');
const IMPORT_ROWS = [['نام کالا', 'قیمت فروش'], ...OLD.map((p) => [p.name, p.price + 1])];

async function openBig() {
  const { context, page } = await openSeeded(env, { products: OLD, local: { [CATEGORY_KEY]: '["قدیم"]' } });
  page.on('dialog', (d) => d.accept());
  return { context, page };
}

// What the store holds, as one of the expected states or 'mixed'.
function whole(state, states) {
  for (const [name, expected] of Object.entries(states)) {
    const names = state.products.map((p) => p.name);
    const prices = state.products.map((p) => p.price);
    if (JSON.stringify(names) === JSON.stringify(expected.names) && JSON.stringify(prices) === JSON.stringify(expected.prices)
      && state.local[CATEGORY_KEY] === expected.categories) return name;
  }
  return 'mixed';
}

const STATES = {
  old: { names: OLD.map((p) => p.name), prices: OLD.map((p) => p.price), categories: '["قدیم"]' },
  restored: { names: RESTORED.map((p) => p.name), prices: RESTORED.map((p) => p.price), categories: '["جدید"]' },
  imported: { names: OLD.map((p) => p.name), prices: OLD.map((p) => p.price + 1), categories: '["قدیم"]' },
};

// Starts the operation; `stopAt` says where the page's process dies:
//   'writing'  its products write is under way (requests made, not committed)
//   'settling' the products are written, the category list not yet
// or closes the page `closeAfter` ms after its write started.
async function interrupt(what, { stopAt = null, closeAfter = null }) {
  const { context, page } = await openBig();
  let signalled;
  const reached = new Promise((resolve) => { signalled = resolve; });
  await page.exposeBinding('reachedTheMoment', () => signalled());
  await page.evaluate(([stop, categoryKey]) => {
    const put = IDBObjectStore.prototype.put;
    let seen = false;
    IDBObjectStore.prototype.put = function (...args) {
      if (this.name === 'products' && !seen && stop !== 'settling') {
        seen = true;
        window.reachedTheMoment();
        if (stop === 'writing') queueMicrotask(() => { for (;;) { /* the process dies here */ } });
      }
      return put.apply(this, args);
    };
    if (stop === 'settling') {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === categoryKey && value !== '["قدیم"]') {
          window.reachedTheMoment();
          for (;;) { /* the process dies here */ }
        }
        return setItem.call(this, key, value);
      };
    }
  }, [stopAt, CATEGORY_KEY]);
  const cdp = await context.newCDPSession(page);
  const input = what === 'restore' ? '#backupInput' : '#excelInput';
  const file = what === 'restore'
    ? { name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ categories: ['جدید'], products: RESTORED })) }
    : { name: 'l.xlsx', mimeType: 'application/octet-stream', buffer: await handMadeXlsx(IMPORT_ROWS) };
  // Not awaited: the page may stop answering before the choice is done.
  page.setInputFiles(input, file).catch(() => {});
  if (what === 'import') page.getByRole('button', { name: 'ورود کالاها', exact: true }).click().catch(() => {});
  await reached;
  if (stopAt) {
    // The answer to this never comes: the page's process is gone.
    const crashed = new Promise((resolve) => page.once('crash', resolve));
    cdp.send('Page.crash').catch(() => {});
    await crashed;
  } else {
    await new Promise((r) => setTimeout(r, closeAfter));
    await page.close();
  }
  const again = await openAnotherWindow(env, context);
  const state = await storedState(again);
  const shown = await again.textContent('#count');
  await context.close();
  return { outcome: whole(state, STATES), shown };
}

test('the page dying or closed in the middle of a restore or an import leaves the old data or the new, whole', async (t) => {
  const cases = [
    ['restore', { stopAt: 'writing' }, ['old']],
    ['restore', { stopAt: 'settling' }, ['restored']],
    ['import', { stopAt: 'writing' }, ['old']],
    ['restore', { closeAfter: 0 }, ['old', 'restored']],
    ['import', { closeAfter: 0 }, ['old', 'imported']],
  ];
  for (const [what, how, allowed] of cases) {
    const { outcome, shown } = await interrupt(what, how);
    t.diagnostic(`${what} ${JSON.stringify(how)}: ${outcome}`);
    assert.ok(allowed.includes(outcome), `${what} ${JSON.stringify(how)} ended ${outcome}`);
    assert.equal(shown, '۳۰۰', 'the page counts the whole list');
  }
});
