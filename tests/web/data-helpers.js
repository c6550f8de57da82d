// Product records for the page tests, and the stored data a page starts
// from: written as an earlier session left it, then read back or waited on.
'use strict';

const assert = require('node:assert/strict');

const AVAILABLE = 'موجود';
const CATEGORY_KEY = 'tovrelin_categories_v151';
const SETTINGS_KEY = 'tovrelin_settings_v1';
const AD_TEXT_KEY = 'tovrelin_ad_text_v1';
const DATABASE = 'tovrelin_v150';

// Every field of a product record but its id, in the order the page writes
// them, each with the value an empty product has.
const BLANK_PRODUCT = Object.freeze({
  imageName: '', imageData: '', sku: '', name: '', description: '', category: '', price: 0, discountPrice: 0,
  status: AVAILABLE, stock: 1, url: '', purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0,
});
const PRODUCT_FIELDS = Object.freeze(Object.keys(BLANK_PRODUCT));
// The fields of a record that keeps the sale and discount prices only.
const TWO_PRICE_FIELDS = Object.freeze(PRODUCT_FIELDS.filter((f) => !['purchasePrice', 'wholesalePrice', 'consumerPrice'].includes(f)));

// A product record: `fields` over the blank value of each field named in
// `filled` (every field unless told). A record with fields missing, as a
// backup or an older list may bring, names in `filled` only those it has: a
// field left out is absent, not undefined.
function product(id, fields = {}, filled = PRODUCT_FIELDS) {
  const record = { id };
  for (const name of filled) record[name] = BLANK_PRODUCT[name];
  return Object.assign(record, fields);
}

// A record with the sale and discount prices only, unless `fields` gives the
// others.
function twoPriceProduct(id, fields = {}) {
  return product(id, fields, TWO_PRICE_FIELDS);
}

// The localStorage entries of a seed: the categories, settings and ad text
// the page keeps, then any key of `local` as given (null removes the key).
function localEntries({ categories, settings, adText, local = {} }) {
  const entries = {};
  if (categories) entries[CATEGORY_KEY] = JSON.stringify(categories);
  if (settings) entries[SETTINGS_KEY] = JSON.stringify(settings);
  if (adText !== undefined) entries[AD_TEXT_KEY] = adText;
  return { ...entries, ...local };
}

// Puts a previous session's data in the page's storage without reloading.
// The products (when given) replace the database as the first storage
// layout left them (version 1: one store, each picture inside its record),
// so the page's next start moves the pictures into their own store; without
// products the database is left as it is. `stored` is
// { products, categories, settings, adText, local } (see localEntries).
async function seedStorage(page, stored = {}) {
  await page.evaluate(async ({ products, local, database }) => {
    for (const [key, value] of Object.entries(local)) {
      if (value === null) localStorage.removeItem(key);
      else localStorage.setItem(key, value);
    }
    if (!products) return;
    const done = (req) => new Promise((resolve, reject) => {
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    // The page's idle work may open the database again between the two
    // steps; then it is deleted once more.
    let db;
    for (let attempt = 1; !db; attempt++) {
      await done(indexedDB.deleteDatabase(database));
      const req = indexedDB.open(database, 1);
      req.onupgradeneeded = () => req.result.createObjectStore('products', { keyPath: 'id' });
      db = await done(req).catch((e) => {
        if (e.name !== 'VersionError' || attempt === 5) throw e;
      });
    }
    await new Promise((resolve, reject) => {
      const tx = db.transaction('products', 'readwrite');
      const store = tx.objectStore('products');
      for (const p of products) store.put(p);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, { products: stored.products, local: localEntries(stored), database: DATABASE });
}

// Reloads the page and waits until its start-up is done.
async function reloadReady(page) {
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
}

// Loads the page's address in `page` and waits until its start-up is done.
async function loadReady(page, env) {
  await page.goto(env.appUrl);
  await page.waitForFunction(() => window.__tovrelinReady === true);
}

// seedStorage, then a start of the page on that data.
async function seed(page, stored) {
  await seedStorage(page, stored);
  await reloadReady(page);
}

// Puts `stored` (as for seedStorage) in the page's storage as the page
// itself writes it today, through its saveAll, then starts the page on it.
async function seedThroughPage(page, stored) {
  await page.evaluate(async ({ products, local }) => {
    if (products) await saveAll(products);
    for (const [key, value] of Object.entries(local)) {
      if (value === null) localStorage.removeItem(key);
      else localStorage.setItem(key, value);
    }
  }, { products: stored.products, local: localEntries(stored) });
  await reloadReady(page);
}

// A fresh page started on seeded data; resolves with { context, page }.
async function openSeeded(env, stored) {
  const opened = await env.open();
  await seed(opened.page, stored);
  return opened;
}

// Every record in the database, by id, read without the page's code, each
// picture back in its record's imageData where the record marks it as kept
// in the picture store.
function storedProducts(page) {
  return page.evaluate((database) => new Promise((resolve, reject) => {
    const req = indexedDB.open(database);
    req.onsuccess = () => {
      const db = req.result;
      const names = [...db.objectStoreNames];
      const tx = db.transaction(names);
      const records = tx.objectStore('products').getAll();
      const pictures = new Map();
      if (names.includes('pictures')) {
        tx.objectStore('pictures').openCursor().onsuccess = (ev) => {
          const cursor = ev.target.result;
          if (!cursor) return;
          pictures.set(cursor.key, cursor.value);
          cursor.continue();
        };
      }
      tx.oncomplete = () => {
        db.close();
        resolve(records.result.map((p) => {
          if (p.imageData === 'picture-store') p.imageData = pictures.get(p.id);
          return p;
        }));
      };
      tx.onerror = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  }), DATABASE);
}

// The records as the page's own readAll gives them (as a backup holds
// them), by id.
function pageReadAll(page) {
  return page.evaluate(async () => (await readAll()).sort((a, b) => a.id - b.id));
}

function storedCategories(page) {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key)), CATEGORY_KEY);
}

// Resolves with the stored records once `check` accepts them; rejects after
// a hundred reads 50 ms apart. It polls from outside the page, whose own
// timers a test may have stopped.
async function waitForStored(page, check) {
  for (let i = 0; i < 100; i++) {
    const stored = await storedProducts(page);
    if (check(stored)) return stored;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the store never reached the expected state');
}

// Records as they were given, their keys checked and taken off: every
// record holds a key of its own (32 hex digits) that no other record has.
function withoutKeys(records) {
  const keys = records.map((p) => p.key);
  for (const key of keys) assert.match(String(key), /^[0-9a-f]{32}$/, 'every record has its own random key');
  assert.equal(new Set(keys).size, keys.length, 'no two records share a key');
  return records.map(({ key, ...rest }) => rest);
}

module.exports = {
  withoutKeys, CATEGORY_KEY, SETTINGS_KEY, AD_TEXT_KEY, product, twoPriceProduct, seedStorage, seed, seedThroughPage, reloadReady,
  loadReady, openSeeded, storedProducts, pageReadAll, storedCategories, waitForStored,
};
