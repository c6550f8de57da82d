// Helpers for page tests that start from stored data: write records straight
// into IndexedDB and localStorage, then reload so the page starts on them.
'use strict';

// Puts the records into the page's store (creating it on a fresh origin),
// replacing what it held, and sets the given localStorage keys; null removes a
// key. Without products the store is left as it is.
async function seedStorage(page, { products, local = {} } = {}) {
  await page.evaluate(async ({ products, local }) => {
    for (const [key, value] of Object.entries(local)) {
      if (value === null) localStorage.removeItem(key);
      else localStorage.setItem(key, value);
    }
    if (!products) return;
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open('tovrelin_v150', 1);
      req.onupgradeneeded = () => {
        if (!req.result.objectStoreNames.contains('products')) {
          req.result.createObjectStore('products', { keyPath: 'id' });
        }
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction('products', 'readwrite');
      const store = tx.objectStore('products');
      store.clear();
      for (const p of products) store.put(p);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, { products, local });
}

async function reloadReady(page) {
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
}

// Opens a fresh page, seeds it and reloads it; resolves with { context, page }.
async function openSeeded(env, seed) {
  const opened = await env.open();
  await seedStorage(opened.page, seed);
  await reloadReady(opened.page);
  return opened;
}

// Every record in the store, by id.
function storedProducts(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('tovrelin_v150', 1);
    req.onsuccess = () => {
      const db = req.result;
      const get = db.transaction('products').objectStore('products').getAll();
      get.onsuccess = () => { db.close(); resolve(get.result); };
      get.onerror = () => reject(get.error);
    };
    req.onerror = () => reject(req.error);
  }));
}

// Text that differs only in how Persian is written: each pair stored both
// ways, one product per spelling, in the field named; either spelling typed
// finds both products.
const SPELLING_PAIRS = [
  ['سیمی', 'سيمي', 'name'],           // Persian and Arabic yeh
  ['کابل', 'كابل', 'description'],    // Persian and Arabic kaf
  ['CHG-25W', 'CHG-۲۵W', 'sku'],      // ASCII and Persian digits
  ['آیفون 15', 'آیفون ۱۵', 'name'],
  ['میلی آمپر', 'میلی\u200cآمپر', 'category'], // space and half-space
];

// The products of SPELLING_PAIRS, named "<pair> <spelling>" (1 and 2) unless
// the pair sits in the name, then "هدفون <spelling>".
function spellingProducts() {
  const list = [];
  SPELLING_PAIRS.forEach(([one, other, field], i) => {
    [one, other].forEach((spelling, k) => {
      const p = { id: list.length + 1, name: `نمونه ${i} ${k + 1}`, sku: '', category: '', description: '', price: 0, status: 'موجود' };
      if (field === 'name') p.name = 'هدفون ' + spelling;
      else p[field] = spelling;
      list.push(p);
    });
  });
  return list;
}

module.exports = { seedStorage, reloadReady, openSeeded, storedProducts, SPELLING_PAIRS, spellingProducts };
