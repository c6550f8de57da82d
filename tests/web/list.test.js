// The product list: search, filters, sort orders with their header rows,
// links, pictures, inline description editing and the ad text.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openSeeded, reloadReady, seedStorage, storedProducts, waitForStored } = require('./data-helpers');
const { SPELLING_PAIRS, spellingProducts, descriptionArea, shownDescription } = require('./list-helpers');

const env = usePage();

const AVAILABLE = 'موجود';
const UNAVAILABLE = 'ناموجود';
const NO_CATEGORY = 'بدون دسته‌بندی';

// What the table shows, one string per row: "# label (count)" for a
// category header, the product's name for a product row.
function tableRows(page) {
  return page.$$eval('#rows tr', (trs) => trs.map((tr) => (tr.classList.contains('category-row')
    ? '# ' + tr.textContent
    : (tr.querySelector('.name') || tr).textContent)));
}

function counters(page) {
  return page.$$eval('#count, #categoryCount, #available, #unavailable', (els) => els.map((e) => e.textContent));
}

const SHOP = [
  { id: 1, name: 'Galaxy A15', sku: 'SM-A15', category: 'موبایل', description: 'رنگ مشکی', price: 500, status: AVAILABLE },
  { id: 2, name: 'هدفون', sku: 'H-1', barcode: '6260000000017', category: 'لوازم جانبی', description: 'بلوتوث', price: 300, status: UNAVAILABLE },
  { id: 3, name: 'Note 13', sku: 'XI-13', category: 'موبایل', description: 'Redmi', price: 300, status: AVAILABLE },
  { id: 4, name: 'کابل', sku: 'C-1', description: 'Samsung fast', price: 100, status: AVAILABLE },
  { id: 5, name: 'Adapter', sku: 'AD', category: 'لوازم جانبی', price: 300, status: 'چیز دیگر' },
];

test('search: case, blanks and words across fields; empty result', async () => {
  const { context, page } = await openSeeded(env, { products: SHOP });
  const before = await page.textContent('#updated');
  const cases = [
    ['', ['کابل', 'هدفون', 'Adapter', 'Galaxy A15', 'Note 13']], // Persian collation: Persian script first
    ['SAMSUNG', ['کابل']],                 // description, any case
    ['  sm-a15  ', ['Galaxy A15']],        // SKU, blanks around
    ['a15 sm', ['Galaxy A15']],            // end of name + start of SKU
    ['13 xi-13 موبایل redmi', ['Note 13']], // all four fields in order
    ['جانبی', ['هدفون', 'Adapter']],        // category
    ['۶۲۶۰۰۰۰۰۰۰۰۱۷', ['هدفون']],           // barcode, in Persian digits
    ['no such thing', []],
  ];
  for (const [q, names] of cases) {
    await page.fill('#q', q);
    const shown = (await tableRows(page)).filter((r) => !r.startsWith('# '));
    assert.deepEqual(shown, names.length ? names : ['کالایی یافت نشد.'], `search ${JSON.stringify(q)}`);
  }
  assert.deepEqual(await counters(page), ['۰', '۰', '۰', '۰']);
  assert.equal(await page.textContent('#updated'), before, 'an empty result leaves the last change alone');
  await context.close();
});

test('search finds text that differs only in how Persian is written, typed either way', async () => {
  const products = spellingProducts();
  const { context, page } = await openSeeded(env, { products });
  const shownNames = async () => (await tableRows(page)).filter((r) => !r.startsWith('# ')).sort();
  for (const [i, [one, other]] of SPELLING_PAIRS.entries()) {
    const both = [products[2 * i].name, products[2 * i + 1].name].sort();
    for (const typed of [one, other, ` ${other.toLowerCase()} `]) {
      await page.fill('#q', typed);
      assert.deepEqual(await shownNames(), both, `search ${JSON.stringify(typed)}`);
    }
  }
  // A half-space between letters also counts as nothing; a space does not.
  await page.fill('#q', 'میلیآمپر');
  assert.deepEqual(await shownNames(), ['نمونه 4 2']);
  // Typing a half-space word, caught between its two halves.
  await page.fill('#q', 'میلی\u200c');
  assert.deepEqual(await shownNames(), ['نمونه 4 1', 'نمونه 4 2']);
  // Stored as typed: only the comparison folds.
  assert.deepEqual((await storedProducts(page)).map((p) => [p.name, p.sku, p.category, p.description]),
    products.map((p) => [p.name, p.sku, p.category, p.description]));
  await context.close();
});

test('filters and counters describe the visible list only', async () => {
  const { context, page } = await openSeeded(env, { products: SHOP });
  assert.deepEqual(await counters(page), ['۵', '۳', '۳', '۲']);
  const options = await page.$$eval('#cat option', (os) => os.map((o) => [o.value, o.textContent]));
  assert.deepEqual(options, [['', 'همه دسته‌ها'], ['لوازم جانبی', 'لوازم جانبی'], ['موبایل', 'موبایل']],
    'only real categories can be picked');
  const cases = [
    [{ cat: 'موبایل' }, ['# موبایل (۲ کالا)', 'Galaxy A15', 'Note 13'], ['۲', '۱', '۲', '۰']],
    [{ st: UNAVAILABLE }, ['# لوازم جانبی (۱ کالا)', 'هدفون'], ['۱', '۱', '۰', '۱']],
    [{ st: AVAILABLE }, [`# ${NO_CATEGORY} (۱ کالا)`, 'کابل', '# موبایل (۲ کالا)', 'Galaxy A15', 'Note 13'], ['۳', '۲', '۳', '۰']],
    [{ cat: 'لوازم جانبی', st: AVAILABLE }, ['کالایی یافت نشد.'], ['۰', '۰', '۰', '۰']],
  ];
  for (const [choice, rows, counts] of cases) {
    await page.selectOption('#cat', choice.cat || '');
    await page.selectOption('#st', choice.st || '');
    assert.deepEqual(await tableRows(page), rows, JSON.stringify(choice));
    assert.deepEqual(await counters(page), counts, JSON.stringify(choice));
  }
  await context.close();
});

test('sort orders are stable and each run of a category gets its header with the full count', async () => {
  const products = [
    ...SHOP,
    { id: 6, name: 'Bumper', category: 'موبایل', price: 300, status: AVAILABLE, updatedAt: '2024-05-01T10:00:00.000Z' },
    { id: 7, name: 'Cable B', category: 'لوازم جانبی', price: 0, status: AVAILABLE, updatedAt: '2024-06-01T10:00:00.000Z' },
    { id: 8, name: 'Dock', category: 'موبایل', status: AVAILABLE },
  ];
  products[1] = { ...products[1], updatedAt: '2024-05-02T10:00:00.000Z' };
  const { context, page } = await openSeeded(env, { products });
  const M = '# موبایل (۴ کالا)';
  const L = '# لوازم جانبی (۳ کالا)';
  const N = `# ${NO_CATEGORY} (۱ کالا)`;
  const cases = [
    ['category', [N, 'کابل', L, 'هدفون', 'Adapter', 'Cable B', M, 'Bumper', 'Dock', 'Galaxy A15', 'Note 13']],
    ['name', [N, 'کابل', L, 'هدفون', 'Adapter', M, 'Bumper', L, 'Cable B', M, 'Dock', 'Galaxy A15', 'Note 13']],
    // equal prices keep product-list order (2, 3, 5, 6) both ways; absent price is 0
    ['priceAsc', [L, 'Cable B', M, 'Dock', N, 'کابل', L, 'هدفون', M, 'Note 13', L, 'Adapter', M, 'Bumper', 'Galaxy A15']],
    ['priceDesc', [M, 'Galaxy A15', L, 'هدفون', M, 'Note 13', L, 'Adapter', M, 'Bumper', N, 'کابل', L, 'Cable B', M, 'Dock']],
    // never-changed products last, in product-list order
    ['updated', [L, 'Cable B', 'هدفون', M, 'Bumper', 'Galaxy A15', 'Note 13', N, 'کابل', L, 'Adapter', M, 'Dock']],
  ];
  for (const [mode, rows] of cases) {
    await page.selectOption('#sortBy', mode);
    assert.deepEqual(await tableRows(page), rows, mode);
  }
  // the chosen order holds while typing
  await page.fill('#q', 'a');
  const L2 = '# لوازم جانبی (۲ کالا)';
  assert.deepEqual(await tableRows(page), [L2, 'Cable B', '# موبایل (۱ کالا)', 'Galaxy A15', N, 'کابل', L2, 'Adapter']);
  const numbers = await page.$$eval('#rows tr.product-row td.num', (tds) => tds.map((td) => td.textContent));
  assert.deepEqual(numbers, ['1', '2', '3', '4'], 'row numbers run over the whole list');
  await context.close();
});

test('links are always http(s), on the name and the picture; the stored url stays as typed', async () => {
  const cases = [
    ['shop.example/a?b=1&c=2', 'https://shop.example/a?b=1&c=2'],
    ['//cdn.example/x.jpg', 'https://cdn.example/x.jpg'],
    ['HTTPS://Shop.Example/A', 'HTTPS://Shop.Example/A'],
    ['http://plain.example', 'http://plain.example'],
    ['  javascript:alert(1)  ', 'https://javascript:alert(1)'],
    ['ftp://files.example', 'https://ftp://files.example'],
    ['   ', null],
    [undefined, null],
  ];
  const products = cases.map(([url], i) => ({ id: i + 1, name: 'p' + i, category: 'c', url, status: AVAILABLE,
    imageData: i === 0 ? 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' : '' }));
  const { context, page } = await openSeeded(env, { products });
  const shown = await page.$$eval('#rows tr.product-row', (trs) => trs.map((tr) => {
    const a = tr.querySelector('td.name a');
    const pic = tr.querySelector('td.pic a');
    return { href: a && a.getAttribute('href'), cls: a && a.className, target: a && a.target,
      pic: pic && pic.getAttribute('href'), picClass: pic && pic.getAttribute('class') };
  }));
  cases.forEach(([url, href], i) => {
    assert.equal(shown[i].href, href, `url ${JSON.stringify(url)}`);
    assert.equal(shown[i].pic, href, `picture link for ${JSON.stringify(url)}`);
    if (href) assert.deepEqual([shown[i].cls, shown[i].target, shown[i].picClass], ['product-link', '_blank', null]);
  });
  const stored = await storedProducts(page);
  assert.deepEqual(stored.map((p) => p.url), cases.map(([url]) => url));
  await context.close();
});

test('a picture the record still carries shows through one object URL, renewed when the picture changes', async () => {
  const { context, page } = await openSeeded(env, {
    products: [{ id: 1, name: 'pic', category: 'c', status: AVAILABLE }, { id: 2, name: 'none', category: 'c', status: AVAILABLE }],
  });
  const result = await page.evaluate(async () => {
    const picture = (colour) => {
      const c = document.createElement('canvas');
      c.width = 40; c.height = 20;
      const g = c.getContext('2d');
      g.fillStyle = colour;
      g.fillRect(0, 0, 40, 20);
      return c.toDataURL('image/jpeg', 0.9);
    };
    const thumb = () => document.querySelector('#rows img.thumb');
    const loaded = async () => {
      while (!thumb().getAttribute('src')) await new Promise(requestAnimationFrame);
      await thumb().decode();
      return thumb();
    };
    products[0].imageData = picture('red');
    apply();
    const first = await loaded();
    const firstUrl = first.src;
    apply();                                  // unchanged picture: same URL
    const sameUrl = (await loaded()).src;
    products[0].imageData = picture('blue');
    apply();
    const second = await loaded();
    const oldStillFetches = await fetch(firstUrl).then(() => true, () => false);
    releasePicture(1);
    const releasedFetches = await fetch(second.src).then(() => true, () => false);
    return {
      firstUrl, sameUrl, size: [first.naturalWidth, first.naturalHeight], alt: first.alt,
      secondUrl: second.src, oldStillFetches, releasedFetches,
      placeholders: [...document.querySelectorAll('#rows .placeholder')].map((d) => d.textContent),
    };
  });
  assert.match(result.firstUrl, /^blob:/);
  assert.equal(result.sameUrl, result.firstUrl);
  assert.deepEqual(result.size, [40, 20]);
  assert.equal(result.alt, 'pic');
  assert.notEqual(result.secondUrl, result.firstUrl);
  assert.equal(result.oldStillFetches, false, 'the replaced picture was released');
  assert.equal(result.releasedFetches, false);
  assert.deepEqual(result.placeholders, ['بدون عکس']);
  await context.close();
});

test('thumbnails far down a long list get their picture when scrolled into view', async () => {
  const { context, page } = await openSeeded(env, {
    products: Array.from({ length: 120 }, (_, i) => ({ id: i + 1, name: 'p' + (1000 + i), category: 'c', status: AVAILABLE,
      imageData: 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==' })),
  });
  const last = page.locator('#rows tr.product-row img.thumb').last();
  assert.equal(await last.getAttribute('src'), null, 'not made before it is needed');
  await page.$eval('.table-box', (box) => { box.scrollTop = box.scrollHeight; });
  await page.waitForFunction(() => [...document.querySelectorAll('#rows img.thumb')].pop().getAttribute('src'));
  assert.match(await last.getAttribute('src'), /^data:image\/[a-z]+;base64,/);
  assert.equal(await last.evaluate((img) => img.decode().then(() => img.naturalWidth)), 1);
  // A row never near view until a search brings it to the top of the table.
  const middle = page.locator('#rows tr.product-row', { hasText: 'p1060' }).locator('img.thumb');
  assert.equal(await middle.getAttribute('src'), null);
  await page.$eval('.table-box', (box) => { box.scrollTop = 0; });
  await page.fill('#q', 'p1060');
  await page.waitForFunction(() => document.querySelectorAll('#rows tr.product-row').length === 1);
  await page.waitForFunction(() => document.querySelector('#rows img.thumb').getAttribute('src'));
  assert.match(await middle.getAttribute('src'), /^data:image\/[a-z]+;base64,/);
  await context.close();
});

// A long list draws the rows near view at once and the rest in idle time.
// What the table shows and what it should show, one string per row.
const DRAWN_VS_WANTED = () => {
  const wanted = [];
  let last = null;
  filtered.forEach((p, i) => {
    const label = groupLabel(p);
    if (label !== last) wanted.push(`# ${label} (${fmt(filtered.filter((x) => groupLabel(x) === label).length)} کالا)`);
    last = label;
    wanted.push(`${i + 1} ${p.sku}`);
  });
  const drawn = [...document.querySelectorAll('#rows tr')].map((tr) => (tr.classList.contains('category-row')
    ? '# ' + tr.textContent
    : tr.querySelector('.num').textContent + ' ' + tr.querySelector('.sku').textContent));
  return { wanted, drawn };
};

const LONG_LIST = Array.from({ length: 600 }, (_, i) => ({ id: i + 1, name: 'n' + ((i * 37) % 600), sku: 'S' + (i + 1),
  category: 'c' + (i % 6), price: (i * 7) % 50, status: AVAILABLE }));

async function waitUntilDrawn(page) {
  await page.waitForFunction(() => !document.getElementById('rows').hasAttribute('aria-busy'));
}

test('a long list ends every refresh with each row once, in order, rows in view drawn at once', async () => {
  const { context, page } = await openSeeded(env, { products: LONG_LIST });
  await page.addScriptTag({ content: `window.drawnVsWanted = ${DRAWN_VS_WANTED};` });
  await waitUntilDrawn(page);
  let { wanted, drawn } = await page.evaluate(() => drawnVsWanted());
  assert.equal(wanted.length, 606);
  assert.deepEqual(drawn, wanted);

  // Refreshes in one go, with no idle time between them: rows move to the
  // top chunks and back while the chunks they left still wait.
  const early = await page.evaluate(() => {
    const q = document.getElementById('q');
    const sortBy = document.getElementById('sortBy');
    const steps = [['S5', 'category'], ['', 'category'], ['1', 'name'], ['S2', 'priceDesc'], ['', 'priceDesc'], ['n1', 'priceAsc'], ['', 'category']];
    for (const [text, mode] of steps) {
      q.value = text;
      sortBy.value = mode;
      apply();
    }
    const { wanted, drawn } = drawnVsWanted();
    return { busy: document.getElementById('rows').hasAttribute('aria-busy'), top: drawn.slice(0, 20), wantedTop: wanted.slice(0, 20) };
  });
  assert.equal(early.busy, true, 'rows far from view wait for idle time');
  assert.deepEqual(early.top, early.wantedTop, 'the rows in view are right at once');
  await waitUntilDrawn(page);
  ({ wanted, drawn } = await page.evaluate(() => drawnVsWanted()));
  assert.deepEqual(drawn, wanted);

  // A narrower search hides at once the rows it leaves, though they stay in
  // the document until idle time: the list is as long as what it shows.
  const narrowed = await page.evaluate(() => {
    const box = document.querySelector('.table-box');
    const before = box.scrollHeight;
    document.getElementById('q').value = 'S5';
    apply();
    return { before, after: box.scrollHeight, inDocument: document.querySelectorAll('#rows tr.product-row').length, found: filtered.length };
  });
  assert.equal(narrowed.found, 111);
  assert.ok(narrowed.inDocument > narrowed.found, 'the rows left are still in the document');
  assert.ok(narrowed.after < narrowed.before / 3, JSON.stringify(narrowed));
  await waitUntilDrawn(page);
  ({ wanted, drawn } = await page.evaluate(() => drawnVsWanted()));
  assert.deepEqual(drawn, wanted);
  await page.evaluate(() => { document.getElementById('q').value = ''; apply(); });
  await waitUntilDrawn(page);

  // Scrolling to rows not drawn yet draws them before the frame shows.
  const inView = await page.evaluate(() => new Promise((resolve) => {
    document.getElementById('sortBy').value = 'name';
    apply();
    const box = document.querySelector('.table-box');
    box.scrollTop = box.scrollHeight / 2;
    requestAnimationFrame(() => {
      const view = box.getBoundingClientRect();
      const visible = [...document.querySelectorAll('#rows tr.product-row')].filter((tr) => {
        const r = tr.getBoundingClientRect();
        return r.bottom > view.top && r.top < view.bottom;
      });
      resolve({ busy: document.getElementById('rows').hasAttribute('aria-busy'),
        rows: visible.map((tr) => [Number(tr.querySelector('.num').textContent), tr.querySelector('.sku').textContent]),
        wanted: visible.map((tr) => { const n = Number(tr.querySelector('.num').textContent); return [n, filtered[n - 1].sku]; }) });
    });
  }));
  assert.equal(inView.busy, true);
  assert.ok(inView.rows.length >= 3 && inView.rows[0][0] > 200, JSON.stringify(inView.rows));
  assert.deepEqual(inView.rows, inView.wanted);
  await waitUntilDrawn(page);
  ({ wanted, drawn } = await page.evaluate(() => drawnVsWanted()));
  assert.deepEqual(drawn, wanted);
  await context.close();
});

test('scrolling lays out the chunks ahead, holding back half of one far from view at a time, and leaves no row held', async () => {
  const { context, page } = await openSeeded(env, { products: LONG_LIST });
  await page.addScriptTag({ content: `window.drawnVsWanted = ${DRAWN_VS_WANTED};` });
  await waitUntilDrawn(page);
  const seen = await page.evaluate(async () => {
    const box = document.querySelector('.table-box');
    const held = new Set();
    let nearest = Infinity; // px between a chunk with held rows and the visible part
    const watch = new MutationObserver((records) => {
      for (const { target } of records) {
        if (!target.style.contentVisibility) continue;
        held.add(target);
        const view = box.getBoundingClientRect();
        const at = target.parentNode.getBoundingClientRect();
        nearest = Math.min(nearest, Math.max(at.top - view.bottom, view.top - at.bottom));
      }
    });
    watch.observe(document.getElementById('rows'), { subtree: true, attributes: true, attributeFilter: ['style'] });
    for (let i = 0; i < 8; i++) {
      box.scrollTop += 400;
      await new Promise((r) => setTimeout(r, 100));
    }
    const stillHeld = () => document.querySelectorAll('#rows tr[style*="content-visibility"]').length;
    for (let i = 0; i < 100 && stillHeld(); i++) await new Promise((r) => setTimeout(r, 50));
    watch.disconnect();
    return { held: held.size, nearest, viewHeight: box.clientHeight, stillHeld: stillHeld(), ...drawnVsWanted() };
  });
  assert.ok(seen.held > 0, 'rows were held back');
  assert.ok(seen.nearest > seen.viewHeight, `held rows came within ${seen.nearest} px of view`);
  assert.equal(seen.stillHeld, 0);
  assert.deepEqual(seen.drawn, seen.wanted);
  await context.close();
});

test('a refresh shows changes made in memory, also to rows drawn before', async () => {
  const { context, page } = await openSeeded(env, { products: SHOP });
  const rows = await page.evaluate((unavailable) => {
    const p = products.find((x) => x.id === 3);
    Object.assign(p, { name: 'Note 14', status: unavailable, price: 1234, description: 'new', url: 'n.example', sku: 'N14' });
    apply();
    const tr = [...document.querySelectorAll('#rows tr.product-row')].find((r) => r.textContent.includes('N14'));
    return { name: tr.querySelector('.name').textContent, href: tr.querySelector('.name a').href,
      price: tr.querySelector('.price').textContent, badge: tr.querySelector('.badge').className,
      desc: tr.querySelector('.inline-desc').textContent };
  }, UNAVAILABLE);
  assert.deepEqual(rows, { name: 'Note 14', href: 'https://n.example/', price: '۱٬۲۳۴', badge: 'badge no', desc: 'new' });
  await context.close();
});

test('description edits save 450 ms after the last key, per product, and survive a reload', async () => {
  const { context, page } = await env.open();
  await seedStorage(page, { products: SHOP });
  await page.clock.install();
  await reloadReady(page);
  await page.clock.pauseAt(Date.now() + 60000); // from here on, time moves only by runFor
  await page.evaluate(() => { document.getElementById('updated').textContent = 'before'; });
  const box = (id) => page.locator(`#rows .inline-desc[data-id="${id}"]`);
  const described = (stored, id) => stored.find((p) => p.id === id).description;

  await (await descriptionArea(page, 1)).fill('  first line\nsecond  ');
  await page.clock.runFor(300);
  await (await descriptionArea(page, 2)).fill('other box');
  await page.selectOption('#cat', 'موبایل'); // a refresh while both saves are pending
  await page.clock.runFor(149);
  assert.equal(await page.evaluate(() => products.find((p) => p.id === 1).description), '  first line\nsecond  ',
    'memory takes the text at once, untrimmed');
  assert.equal(described(await storedProducts(page), 1), 'رنگ مشکی', 'nothing written before 450 ms');
  await page.clock.runFor(2);
  let stored = await waitForStored(page, (s) => described(s, 1) === '  first line\nsecond  ');
  assert.equal(described(stored, 2), 'بلوتوث', 'the other box has its own timer');
  await page.clock.runFor(300);
  stored = await waitForStored(page, (s) => described(s, 2) === 'other box');
  for (const id of [1, 2]) assert.match(stored.find((p) => p.id === id).updatedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(stored.find((p) => p.id === 3).updatedAt, undefined);
  assert.notEqual(await page.textContent('#updated'), 'before');

  // the saved mark shows for 900 ms on the box that was typed in
  const marked = () => box(3).evaluate((el) => el.classList.contains('saved'));
  await (await descriptionArea(page, 3)).fill('x');
  await page.clock.runFor(451);
  await waitForStored(page, (s) => described(s, 3) === 'x');
  assert.equal(await marked(), true);
  await page.clock.runFor(901);
  assert.equal(await marked(), false);

  await reloadReady(page);
  assert.equal(await shownDescription(page, 1), '  first line\nsecond  ');
  assert.equal(await shownDescription(page, 2), 'other box');
  await context.close();
});

// The rows show their descriptions as text in the look of a textarea; a box
// becomes a textarea while it has the focus.
test('description boxes are text until focused: a click or Tab makes a textarea, leaving makes text again', async () => {
  const products = LONG_LIST.map((p) => ({ ...p, description: 'd' + p.id }));
  const { context, page } = await openSeeded(env, { products });
  await waitUntilDrawn(page);
  const kinds = () => page.$$eval('#rows .inline-desc', (boxes) => boxes.map((b) => b.tagName));
  assert.deepEqual(new Set(await kinds()), new Set(['DIV']));
  assert.equal((await kinds()).length, 600);
  assert.ok(await page.$$eval('#rows div.inline-desc', (boxes) => boxes.every((b) =>
    b.textContent === filtered.find((p) => JSON.stringify(p.id) === b.dataset.id).description)));

  // Far down: a click makes the box a textarea with the focus, and an edit
  // there is saved.
  await page.$eval('.table-box', (box) => { box.scrollTop = box.scrollHeight; });
  const lastBox = page.locator('#rows tr.product-row').last().locator('.inline-desc');
  const lastId = JSON.parse(await lastBox.getAttribute('data-id'));
  await lastBox.click();
  assert.equal(await lastBox.evaluate((b) => [b.tagName, b === document.activeElement, b.value].join()),
    `TEXTAREA,true,d${lastId}`);
  await lastBox.fill('edited far down');
  await lastBox.evaluate((b) => { b.style.height = '120px'; }); // as the user drags its corner
  await waitForStored(page, (s) => s.find((p) => p.id === lastId).description === 'edited far down');

  // Shift+Tab leaves the box and Tab comes back to it: a textarea again.
  // Tab on to the row's buttons leaves text again, with its new text and
  // its height.
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'TEXTAREA');
  await page.keyboard.press('Tab');
  assert.equal(await lastBox.evaluate((b) => [b.tagName, b.textContent, b.style.height].join()),
    'DIV,edited far down,120px');
  assert.equal((await kinds()).filter((k) => k === 'TEXTAREA').length, 0);

  // A box reached by the keyboard anywhere becomes a textarea with the focus;
  // a refresh that leaves its row as it was keeps it.
  assert.deepEqual(await page.evaluate(() => {
    const box = document.querySelector('#rows div.inline-desc');
    const text = box.textContent;
    box.focus();
    const area = document.activeElement;
    apply();
    return [area.tagName, area.dataset.id === box.dataset.id, area.value === text, box.isConnected,
      area.isConnected && area === document.activeElement];
  }), ['TEXTAREA', true, true, false, true]);
  await context.close();
});

test('a pending description save never brings back a removed product or writes into a replaced list', async () => {
  const { context, page } = await env.open();
  await seedStorage(page, { products: SHOP });
  await page.clock.install();
  await reloadReady(page);
  await page.clock.pauseAt(Date.now() + 60000); // saves stay pending until runFor
  const box = (id) => ({ fill: async (text) => (await descriptionArea(page, id)).fill(text) });
  const letTimersFire = async () => {
    await page.clock.runFor(1000);
    await new Promise((resolve) => setTimeout(resolve, 300)); // room for a wrongful write to land
  };
  // removal without cancelling, removal with cancelling, restore, clearing
  await box(1).fill('typed before removal');
  await box(2).fill('typed before removal too');
  await page.evaluate(async () => {
    products = products.filter((p) => p.id !== 1 && p.id !== 2);
    cancelDescriptionSave(2);
    await deleteOne(1);
    await deleteOne(2);
    apply();
  });
  await letTimersFire();
  assert.deepEqual((await storedProducts(page)).map((p) => p.id), [3, 4, 5]);

  await box(3).fill('typed before restore');
  await page.evaluate(async () => {
    cancelAllDescriptionSaves();
    products = [{ id: 3, name: 'restored', category: 'x', status: 'موجود' }];
    await saveAll(products);
    apply();
  });
  await letTimersFire();
  assert.deepEqual(await storedProducts(page), [{ id: 3, name: 'restored', category: 'x', status: AVAILABLE }]);

  await box(3).fill('typed before clearing');
  await page.evaluate(async () => { products = []; await saveAll(products); apply(); });
  await letTimersFire();
  assert.deepEqual(await storedProducts(page), [], 'even without cancelling, the replaced list stays as written');
  await context.close();
});

test('a failed description save alerts with the message and keeps the text', async () => {
  const { context, page } = await openSeeded(env, { products: SHOP });
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () { throw new DOMException('disk full', 'QuotaExceededError'); };
  });
  const dialog = page.waitForEvent('dialog');
  await (await descriptionArea(page, 4)).fill('kept');
  const d = await dialog;
  assert.equal(d.message(), 'خطا در ذخیره توضیحات: فضای ذخیره‌سازی مرورگر پر است.');
  await d.accept();
  assert.equal(await page.evaluate(() => products.find((p) => p.id === 4).description), 'kept');
  await context.close();
});

test('the ad text is stored at every keystroke and comes back; list choices start afresh', async () => {
  const { context, page } = await openSeeded(env, { products: SHOP });
  await page.type('#adText', 'تخفیف ویژه');
  assert.equal(await page.evaluate(() => localStorage.getItem('tovrelin_ad_text_v1')), 'تخفیف ویژه');
  await page.fill('#q', 'a');
  await page.selectOption('#sortBy', 'name');
  await page.selectOption('#st', AVAILABLE);
  await page.check('#onlyAvailableOutput');
  await reloadReady(page);
  assert.equal(await page.inputValue('#adText'), 'تخفیف ویژه');
  const choices = await page.evaluate(() => ['q', 'cat', 'st', 'sortBy'].map((id) => document.getElementById(id).value)
    .concat(document.getElementById('onlyAvailableOutput').checked));
  assert.deepEqual(choices, ['', '', '', 'category', false]);
  await context.close();
});

test('toolbar and row buttons do what they say', async () => {
  const { context, page } = await openSeeded(env, { products: SHOP });
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  // A text, or texts clicked one after another (a window's answer).
  const click = async (texts) => {
    for (const text of [].concat(texts)) await page.getByRole('button', { name: text, exact: true }).click();
  };
  const windowShown = (id) => page.locator('#' + id).evaluate((m) => m.classList.contains('show'));
  for (const [text, modal, close] of [
    ['+ محصول جدید', 'productModal', '#eCancel'], ['مدیریت دسته‌ها', 'categoryModal', '#closeCategories'],
    ['تنظیمات فروشگاه', 'settingsModal', '#sCancel'],
  ]) {
    await click(text);
    assert.equal(await windowShown(modal), true, text);
    await page.click(close);
    assert.equal(await windowShown(modal), false, text);
  }
  const today = new Date().toISOString().slice(0, 10);
  for (const [text, file] of [
    [['خروجی Excel', 'ساخت فایل Excel'], 'Tovrelin-Price-List.xlsx'], ['کاتالوگ HTML', 'catalog-1.html'],
    ['پشتیبان اطلاعات', `Tovrelin-Backup-${today}.json`], ['پشتیبان کامل برنامه', `Tovrelin-Full-Backup-${today}.zip`],
    ['قالب ورود Excel', 'قالب-ورود-کالا.csv'], ['قالب ورود Excel (xlsx)', 'قالب-ورود-کالا.xlsx'],
    [['ساخت بسته خروجی', 'برای خودم / رایانه دیگر'], 'tovrelin-package-1.zip'],
    [['ساخت بسته خروجی', 'برای مشتری'], 'tovrelin-catalog-1.zip'],
  ]) {
    const [download] = await Promise.all([page.waitForEvent('download'), click(text)]);
    assert.equal(download.suggestedFilename(), file, text);
  }
  const [popup] = await Promise.all([page.waitForEvent('popup'), click('چاپ / PDF')]);
  await popup.close();
  await click('پاک کردن کلیه اطلاعات');
  const row = (name) => page.locator('#rows tr.product-row', { has: page.locator('td.name', { hasText: name }) });
  await row('Note 13').getByRole('button', { name: 'ویرایش' }).click();
  assert.equal(await windowShown('productModal'), true);
  assert.equal(await page.inputValue('#eName'), 'Note 13');
  await page.click('#eCancel');
  await row('هدفون').getByRole('button', { name: 'حذف' }).click();
  assert.deepEqual(dialogs, [
    'هشدار: کلیه کالاها، دسته‌بندی‌ها و تنظیمات برنامه پاک می‌شوند. آیا ادامه می‌دهید؟',
    'کالای «هدفون» حذف شود؟',
  ]);
  assert.equal((await storedProducts(page)).length, SHOP.length, 'both questions dismissed: nothing removed');
  const inputs = await page.evaluate(() => ['restoreBackup', 'importExcel'].map((id) => {
    const button = document.getElementById(id);
    return [document.getElementById(button.dataset.fileInput).accept, button.textContent];
  }));
  assert.deepEqual(inputs, [
    ['application/json,.json', 'بازیابی اطلاعات'],
    ['.xlsx,.xlsm,.ods,.csv,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet,'
      + 'application/vnd.oasis.opendocument.spreadsheet,text/csv', 'ورود از Excel'],
  ]);
  await context.close();
});
