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

module.exports = { seedStorage, reloadReady, openSeeded, storedProducts };
