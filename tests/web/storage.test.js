// Page data and start-up: the store, placeholder records, ids, the category
// key, the store settings record and money display, hostile stored text.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage, newTestContext } = require('./harness');
const { VERSION } = require('./version');
const {
  CATEGORY_KEY, SETTINGS_KEY, product, openSeeded, seedStorage, reloadReady, loadReady, storedProducts, withoutKeys,
} = require('./data-helpers');
const { rawDatabase, recordBlocksMade } = require('./list-helpers');

const env = usePage();

const AVAILABLE = 'موجود';
const DEFAULTS = {
  storeName: '', listNumber: 1, phone: '', website: '', whatsapp: '', instagram: '', channel: '',
  color: '#155e75', logoData: '', priceMode: 'sale-discount', theme: 'classic', currency: 'rial',
};

function rootColour(page) {
  return page.evaluate(() => document.documentElement.style.getPropertyValue('--p'));
}

test('a first start: empty list, zero counters, defaults stored, store created, storage kept', async () => {
  const context = await newTestContext(env.browser);
  await context.addInitScript(() => {
    window.persistCalls = 0;
    navigator.storage.persist = () => { window.persistCalls++; return Promise.resolve(false); };
  });
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  await loadReady(page, env);
  assert.equal(await page.textContent('#rows'), 'کالایی یافت نشد.');
  const counts = await page.$$eval('#count, #categoryCount, #available, #unavailable', (els) => els.map((e) => e.textContent));
  assert.deepEqual(counts, ['۰', '۰', '۰', '۰']);
  assert.notEqual(await page.textContent('#updated'), '-', 'start-up sets the last change');
  assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (ریال)');
  const stored = await page.evaluate((key) => localStorage.getItem(key), SETTINGS_KEY);
  assert.equal(stored, JSON.stringify(DEFAULTS), 'the full default record, keys in order');
  assert.equal(await rootColour(page), '#155e75');
  const db = await page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('tovrelin_v150');
    req.onsuccess = () => {
      const store = req.result.transaction('products').objectStore('products');
      resolve({ version: req.result.version, stores: [...req.result.objectStoreNames],
        keyPath: store.keyPath, autoIncrement: store.autoIncrement, indexes: store.indexNames.length });
      req.result.close();
    };
  }));
  assert.deepEqual(db, { version: 6, stores: ['change-sets', 'outputs', 'picture-keys', 'pictures', 'products', 'record-blocks', 'thumbs'], keyPath: 'id', autoIncrement: false, indexes: 0 });
  assert.equal(await page.evaluate(() => window.persistCalls), 1);
  assert.deepEqual(dialogs, []);
  await context.close();
});

test('start-up orders by id and removes placeholder records only when one is marked true', async () => {
  const cases = [
    { name: 'one marked true', marks: { 2: true }, kept: [1, 3] },
    { name: 'only a true-like mark', marks: { 2: 1 }, kept: [1, 2, 3] },
    { name: 'true-like marks go with a true one', marks: { 1: 'yes', 2: true, 3: false }, kept: [3] },
    { name: 'no marks', marks: {}, kept: [1, 3, 2] },
  ];
  for (const { name, marks, kept } of cases) {
    const ids = name === 'no marks' ? [10, 2, 1] : [3, 1, 2];
    const products = ids.map((id) => ({ id, name: 'p' + id, category: 'c', status: AVAILABLE,
      ...(id in marks ? { _placeholder: marks[id] } : {}) }));
    const { context, page } = await openSeeded(env, { products });
    const inMemory = await page.evaluate(() => products.map((p) => p.id));
    const inStore = (await storedProducts(page)).map((p) => p.id);
    if (name === 'no marks') {
      assert.deepEqual(inMemory, [1, 2, 10], 'numeric id order');
    } else {
      assert.deepEqual(inMemory, kept, name);
      assert.deepEqual(inStore, [...kept].sort((a, b) => a - b), name);
    }
    await context.close();
  }
});

test('next id is one more than the largest numeric id', async () => {
  const { context, page } = await openSeeded(env, {});
  const results = await page.evaluate(() => [
    [], [{ id: 3 }, { id: 7 }], [{ id: 3 }, { id: 7 }, { id: 8 }], [{ id: 'x' }, { id: '12' }, {}],
  ].map((list) => { products = list; return nextId(); }));
  assert.deepEqual(results, [1, 8, 9, 13]);
  // removing the largest gives its id again
  const { context: c2, page: p2 } = await openSeeded(env, {
    products: [3, 7, 8].map((id) => ({ id, name: 'p' + id, category: 'c' })),
  });
  const again = await p2.evaluate(async () => {
    products = products.filter((p) => p.id !== 8);
    await deleteOne(8);
    return nextId();
  });
  assert.equal(again, 8);
  assert.deepEqual((await storedProducts(p2)).map((p) => p.id), [3, 7]);
  await Promise.all([context.close(), c2.close()]);
});

test('the category key: bad content reads as empty, product categories are merged in, blanks folded', async () => {
  const cases = [
    ['not json', ['لپ‌تاپ', 'موبایل']],
    ['{"a":"موبایل"}', ['لپ‌تاپ', 'موبایل']],
    ['[" موبایل ","موبایل",""," ","صوتی",7]', ['7', 'صوتی', 'لپ‌تاپ', 'موبایل']],
  ];
  for (const [stored, expected] of cases) {
    const products = [
      { id: 1, name: 'a', category: ' موبایل ' },
      { id: 2, name: 'b', category: 'لپ‌تاپ' },
      { id: 3, name: 'c', category: '' },
      { id: 4, name: 'd' },
    ];
    const { context, page } = await openSeeded(env, { products, local: { [CATEGORY_KEY]: stored } });
    const options = await page.$$eval('#cat option', (os) => os.slice(1).map((o) => o.value));
    assert.deepEqual(options, expected, stored);
    const saved = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), CATEGORY_KEY));
    assert.deepEqual([...saved].sort(), [...expected].sort(), `${stored}: written back without duplicates`);
    await context.close();
  }
});

test('with no products the category filter offers exactly the saved categories', async () => {
  const { context, page } = await openSeeded(env, { local: { [CATEGORY_KEY]: '["ب","الف"]' } });
  assert.deepEqual(await page.$$eval('#cat option', (os) => os.map((o) => o.textContent)), ['همه دسته‌ها', 'الف', 'ب']);
  await context.close();
});

test('saveAll replaces the store in one transaction: a bad record leaves the old content', async () => {
  const { context, page } = await openSeeded(env, { products: [{ id: 1, name: 'old' }] });
  const error = await page.evaluate(() => saveAll([{ id: 2, name: 'new' }, { name: 'no key' }]).then(() => null, (e) => e.name));
  assert.equal(error, 'DataError');
  assert.deepEqual(withoutKeys(await storedProducts(page)), [{ id: 1, name: 'old' }]);
  await page.evaluate(() => saveAll([{ id: 5, name: 'five' }]));
  assert.deepEqual(await storedProducts(page), [{ id: 5, name: 'five' }]);
  await context.close();
});

test('a database that cannot be opened: the start-up alert, then an empty usable page', async () => {
  const context = await newTestContext(env.browser);
  await context.addInitScript(() => {
    indexedDB.open = () => { throw new DOMException('disk is gone', 'UnknownError'); };
  });
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  await loadReady(page, env);
  assert.deepEqual(dialogs, ['خطا در اجرای برنامه: UnknownError: disk is gone']);
  assert.equal(await page.textContent('#rows'), 'کالایی یافت نشد.');
  await page.fill('#q', 'x');
  assert.equal(await page.textContent('#count'), '۰');
  await context.close();
});

test('stored settings: missing keys take defaults, unknown keys stay, unreadable text gives defaults', async () => {
  const cases = [
    ['{"storeName":"فروشگاه","color":"#aa0000","extra":5}', { ...DEFAULTS, storeName: 'فروشگاه', color: '#aa0000', extra: 5 }, '#aa0000'],
    // A colour that is not #rrggbb is read as the default.
    ['{"color":"","currency":""}', { ...DEFAULTS, color: '#155e75', currency: '' }, '#155e75'],
    ['{not json', DEFAULTS, '#155e75'],
    ['[1,2]', DEFAULTS, '#155e75'],
    ['null', DEFAULTS, '#155e75'],
  ];
  for (const [stored, record, colour] of cases) {
    const { context, page } = await openSeeded(env, { local: { [SETTINGS_KEY]: stored } });
    page.on('dialog', (d) => assert.fail('unexpected dialog ' + d.message()));
    assert.deepEqual(await page.evaluate(() => appSettings), record, stored);
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), SETTINGS_KEY)), record, `${stored}: written back`);
    assert.equal(await rootColour(page), colour, stored);
    assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (ریال)', stored);
    await context.close();
  }
});

test('money display in rial and toman; the headings follow the unit; stored amounts stay', async () => {
  const amounts = [10, 15, 0, undefined, '', 'abc', 12345, 12500000, '250'];
  const products = amounts.map((price, i) => ({ id: i + 1, name: 'p' + i, category: 'c', price }));
  const { context, page } = await openSeeded(env, { products });
  const shown = async () => {
    const byName = await page.$$eval('#rows tr.product-row', (trs) => Object.fromEntries(
      trs.map((tr) => [tr.querySelector('.name').textContent, tr.querySelector('.price').textContent])));
    return amounts.map((_, i) => byName['p' + i]);
  };
  assert.deepEqual(await shown(), ['۱۰', '۱۵', '۰', '۰', '۰', '۰', '۱۲٬۳۴۵', '۱۲٬۵۰۰٬۰۰۰', '۲۵۰']);
  const unitLabels = () => page.$$eval('[data-currency-label]', (els) => [...new Set(els.map((el) => el.textContent))]);
  assert.deepEqual(await unitLabels(), ['ریال']);
  await page.evaluate(() => {
    appSettings.currency = 'toman';
    saveSettingsLocal();
    apply();
  });
  assert.deepEqual(await shown(), ['۱', '۱٫۵', '۰', '۰', '۰', '۰', '۱٬۲۳۴٫۵', '۱٬۲۵۰٬۰۰۰', '۲۵']);
  assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)');
  assert.deepEqual(await unitLabels(), ['تومان']);
  assert.deepEqual(await page.evaluate(() => [unitFactor(), currencyLabel()]), [10, 'تومان']);
  assert.deepEqual((await storedProducts(page)).map((p) => p.price), amounts);
  await reloadReady(page);
  assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)', 'the unit is kept');
  await context.close();
});

test('hostile text in every stored field and the settings shows as typed and runs nothing', async () => {
  const evil = `<img src=x onerror="window.pwned=1">"'&<b>`;
  const product = {
    id: 1, sku: evil, name: evil, description: evil, category: evil, status: evil, url: evil,
    imageData: `x" onerror="window.pwned=2`, price: evil, imageName: evil,
  };
  const settings = Object.fromEntries(Object.keys(DEFAULTS).map((k) => [k, evil]));
  const { context, page } = await openSeeded(env, {
    products: [product, { id: 2, name: 'plain', category: 'c', status: AVAILABLE, url: `a" onclick="window.pwned=3` }],
    local: { [SETTINGS_KEY]: JSON.stringify(settings), [CATEGORY_KEY]: JSON.stringify([evil]), tovrelin_ad_text_v1: evil },
  });
  await page.waitForTimeout(300);
  const seen = await page.evaluate(() => {
    const row = [...document.querySelectorAll('#rows tr.product-row')].find((tr) => tr.querySelector('.sku').textContent !== '');
    return {
      pwned: window.pwned,
      // the page's own bold texts all have ids; an injected <b> has none
      strayImages: document.querySelectorAll('img[src="x"], b:not([id])').length,
      sku: row.querySelector('.sku').textContent,
      name: row.querySelector('.name').textContent,
      alt: row.querySelector('img.thumb').alt,
      description: row.querySelector('.inline-desc').textContent,
      badge: row.querySelector('.badge').textContent,
      header: document.querySelector('#rows tr.category-row').firstChild.firstChild.textContent,
      filter: [...document.querySelectorAll('#cat option')].map((o) => o.value),
      ad: document.getElementById('adText').value,
      links: [...document.querySelectorAll('#rows a')].map((a) => a.getAttribute('href')),
      onclick: [...document.querySelectorAll('#rows a')].filter((a) => a.hasAttribute('onclick')).length,
    };
  });
  assert.equal(seen.pwned, undefined);
  assert.equal(seen.strayImages, 0);
  for (const field of ['sku', 'name', 'alt', 'description', 'badge', 'ad']) assert.equal(seen[field], evil, field);
  assert.equal(seen.header, evil + ' ');
  assert.deepEqual(seen.filter, ['', evil, 'c']);
  assert.ok(seen.links.every((href) => href.startsWith('https://')), seen.links.join(' | '));
  assert.equal(seen.onclick, 0);
  // the money display turns unreadable amounts into zero
  assert.equal(await page.$eval('#rows tr.product-row td.price', (td) => td.textContent), '۰');
  await context.close();
});

// Version 1 of the database held each picture inside its record. The records
// below are written as that version's page wrote them: one from the editor
// (its fields in the editor's order), one without a picture, one restored
// from a file (its own field order, a further field, a PNG), and one whose
// picture is text that is no data URL at all.
async function version1Records(page) {
  const [jpeg, png] = await page.evaluate(() => ['image/jpeg', 'image/png'].map((type) => {
    const c = document.createElement('canvas');
    c.width = 200; c.height = 100;
    const g = c.getContext('2d');
    g.fillStyle = '#c0392b'; g.fillRect(0, 0, 100, 100);
    g.fillStyle = '#2471a3'; g.fillRect(100, 0, 100, 100);
    return c.toDataURL(type, 0.9);
  }));
  return [
    { id: 1, imageName: 'a.png', imageData: jpeg, sku: 'A-1', name: 'با عکس', description: '', category: 'ابزار',
      price: 1000, discountPrice: 0, status: AVAILABLE, stock: 1, url: '', purchasePrice: 0, wholesalePrice: 0,
      consumerPrice: 0, previousPrice: 0, updatedAt: '2024-01-01T00:00:00.000Z', isNew: true },
    { id: 2, imageName: '', imageData: '', sku: 'B-2', name: 'بی عکس', description: 'دو\nخط', category: 'ابزار',
      price: 5, discountPrice: 0, status: 'ناموجود', stock: 0, url: 'shop.example/b', purchasePrice: 0, wholesalePrice: 0,
      consumerPrice: 0, previousPrice: 7, updatedAt: '2024-01-02T00:00:00.000Z', isNew: false },
    { name: 'بازیابی', extra: { kept: [1, 2] }, category: 'رنگ', imageData: png, id: 7, status: AVAILABLE, price: 12.5 },
    { id: 9, name: 'نشانی', category: 'ابزار', imageData: 'x" onerror="window.pwned=1', status: AVAILABLE },
  ];
}

test('the upgrade from version 1 keeps every record, field order and picture; a backup is the same bytes', async () => {
  const { context, page } = await env.open();
  const records = await version1Records(page);
  await seedStorage(page, { products: records });
  // The lines the list's place shows while the pictures move.
  await context.addInitScript(() => {
    window.upgradeLines = [];
    new MutationObserver(() => {
      const line = document.querySelector('#rows .upgrade-line');
      if (line) window.upgradeLines.push(line.textContent);
    }).observe(document, { childList: true, subtree: true });
  });
  await reloadReady(page);
  const byId = [...records].sort((a, b) => a.id - b.id);
  const count = new Intl.NumberFormat('fa-IR').format(records.length);
  assert.deepEqual([...new Set(await page.evaluate(() => window.upgradeLines))].slice(-1),
    [`اطلاعات ذخیره‌شده برای این نسخه آماده می‌شود: ${count} از ${count} کالا…`]);
  assert.equal(await page.locator('#rows .upgrade-line').count(), 0, 'gone once the list is drawn');
  const MARK = 'picture-store';

  const raw = await rawDatabase(page);
  assert.equal(raw.version, 6);
  // Each record gains its key, after its own fields.
  const keys = new Map(raw.stores.products.map(([id, p]) => [id, p.key]));
  withoutKeys(raw.stores.products.map(([, p]) => p));
  byId.forEach((p) => { p.key = keys.get(p.id); });
  assert.equal(JSON.stringify(raw.stores.products.map(([, p]) => p)),
    JSON.stringify(byId.map((p) => (p.imageData ? { ...p, imageData: MARK } : p))), 'records in their field order, pictures marked');
  assert.deepEqual(raw.stores.pictures, byId.filter((p) => p.imageData).map((p) => [p.id, p.imageData]));
  assert.equal(JSON.stringify(await storedProducts(page)), JSON.stringify(byId));
  assert.equal(JSON.stringify(await page.evaluate(() => readAll())), JSON.stringify(byId));

  // The data backup, as the first version wrote it: the same text to the
  // byte, with the store settings and ad text after the products.
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.getByRole('button', { name: 'پشتیبان اطلاعات', exact: true }).click()]);
  const text = require('node:fs').readFileSync(await download.path(), 'utf8');
  const { createdAt, categories, settings, adText } = JSON.parse(text);
  assert.equal(text, JSON.stringify({ app: 'tovrelin', version: VERSION, createdAt, categories, products: byId, settings, adText }, null, 2));
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  await context.close();
});

test('start-up reads records and thumbnails only; thumbnails are made once, kept, and shown', async () => {
  const context = await newTestContext(env.browser);
  // Which stores each start-up reads before it is done. Idle-time work (the
  // thumbnail maker retries a picture it could not decode) waits until then,
  // as it does on any machine where start-up leaves no idle moment.
  await context.addInitScript(() => {
    window.storesRead = new Set();
    const idle = window.requestIdleCallback;
    window.requestIdleCallback = (run, options) => idle((deadline) => {
      if (window.__tovrelinReady) run(deadline);
      else window.requestIdleCallback(run, options);
    }, options);
    for (const method of ['get', 'getAll', 'getAllKeys', 'openCursor', 'count']) {
      const original = IDBObjectStore.prototype[method];
      IDBObjectStore.prototype[method] = function (...args) {
        if (!window.__tovrelinReady) window.storesRead.add(this.name);
        return original.apply(this, args);
      };
    }
  });
  const page = await context.newPage();
  await loadReady(page, env);
  const records = await version1Records(page);
  await seedStorage(page, { products: records });
  await reloadReady(page);
  await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0);
  // Made from the stored pictures (96 px on the longer side); none for text that is no picture.
  const { thumbs } = (await rawDatabase(page)).stores;
  assert.deepEqual(thumbs.map(([id, t]) => [id, t.type]), [[1, 'image/jpeg'], [7, 'image/jpeg']]);
  assert.ok(thumbs.every(([, t]) => t.size > 100 && t.size < 8000), JSON.stringify(thumbs));

  await reloadReady(page);
  // The shop's records (and their blocks) and thumbnails, and the backup folder's kept handle: no picture.
  // ('descriptions': the texts typed and not yet saved when the browser last ended.)
  assert.deepEqual([...await page.evaluate(() => [...window.storesRead])].sort(), ['descriptions', 'folder', 'products', 'record-blocks', 'thumbs']);
  const shown = async () => page.evaluate(async () => {
    const rows = [...document.querySelectorAll('#rows tr.product-row')];
    await new Promise((r) => setTimeout(r, 300));
    return Promise.all(rows.map(async (tr) => {
      const img = tr.querySelector('img.thumb');
      if (!img) return tr.querySelector('.placeholder').textContent;
      while (!img.getAttribute('src')) await new Promise(requestAnimationFrame);
      const src = img.getAttribute('src');
      if (!/^(blob|data):/.test(src)) return src;
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }));
  });
  assert.deepEqual(await shown(), [[96, 48], 'بدون عکس', 'x" onerror="window.pwned=1', [96, 48]]);
  assert.equal(await page.evaluate(() => window.pwned), undefined);

  // The editor shows the whole picture.
  await page.locator('#rows tr.product-row', { hasText: 'بازیابی' }).getByRole('button', { name: 'ویرایش' }).click();
  await page.locator('#productModal').waitFor({ state: 'visible' });
  // (It opens at once; the picture follows once it is read.)
  await page.waitForFunction((src) => document.getElementById('ePreview').getAttribute('src') === src, records[2].imageData);
  await context.close();
});

test('start-up reads the records through their blocks, which follow every kind of write', async () => {
  const context = await newTestContext(env.browser);
  // How many records each start-up reads from the records themselves rather than from a block.
  await context.addInitScript(() => {
    window.readThemselves = 0;
    const getAll = IDBObjectStore.prototype.getAll;
    IDBObjectStore.prototype.getAll = function (...args) {
      const req = getAll.apply(this, args);
      // Reads of the start-up itself, not of the blocks being made meanwhile.
      if (this.name === 'products' && this.transaction.mode === 'readonly' && !window.__tovrelinReady) {
        req.addEventListener('success', () => { window.readThemselves += req.result.length; });
      }
      return req;
    };
  });
  const page = await context.newPage();
  await loadReady(page, env);
  const numbered = (id, name = 'کالا ' + id) => product(id, { name, sku: 'S' + id, category: 'ابزار', price: id }, ['status']);
  const ids = [...Array.from({ length: 600 }, (_, i) => i + 1), 1000];
  await seedStorage(page, { products: ids.map((id) => numbered(id)) });

  const byId = (list) => [...list].sort((a, b) => a.id - b.id).map((p) => JSON.stringify(p));
  const blockKeys = async () => ((await rawDatabase(page)).stores['record-blocks'] || []).map(([k]) => k);
  const blocksMade = (label) => recordBlocksMade(page).catch(() => assert.fail(label + ': the blocks were not made again'));
  // A start-up shows exactly the stored records, at once after the write and
  // again once the blocks are made; then none is read but through its block.
  const check = async (label, expectedBlocks) => {
    await reloadReady(page);
    assert.deepEqual(byId(await page.evaluate(() => products)), byId(await storedProducts(page)), label);
    await blocksMade(label);
    assert.deepEqual(await blockKeys(), expectedBlocks, label);
    await reloadReady(page);
    assert.deepEqual(byId(await page.evaluate(() => products)), byId(await storedProducts(page)), label);
    assert.equal(await page.evaluate(() => window.readThemselves), 0, label);
  };

  await reloadReady(page);
  assert.equal(await page.evaluate(() => window.readThemselves), 601, 'a database without blocks: every record read itself');
  await check('blocks made after the first start-up', [0, 1, 2, 3]);
  const write = (step, arg) => page.evaluate(([step, arg]) => window.__tovrelin.storage[step](arg), [step, arg]);
  await write('saveOne', numbered(5, 'نام تازه'));
  await check('one product saved', [0, 1, 2, 3]);
  await write('deleteOne', 300);
  await check('one product removed', [0, 1, 2, 3]);
  await write('saveChanges', [numbered(2000), numbered(7, 'دیگر')]);
  await check('products changed and added', [0, 1, 2, 3, 7]);
  await write('saveRemovals', [1000, 2000]);
  await check('the only products of their blocks removed', [0, 1, 2]);
  await write('saveAll', ids.slice(100, 200).map((id) => numbered(id, 'همه ' + id)));
  await check('the whole list replaced', [0]);
  assert.equal(await page.evaluate(() => products.length), 100);
  await context.close();
});
