// Helpers for page tests that start from stored data: write records straight
// into IndexedDB and localStorage, then reload so the page starts on them.
'use strict';

// Puts the records into the page's database as a session of the first
// storage layout left them (version 1: one store, each picture inside its
// record), replacing what it held, and sets the given localStorage keys; null
// removes a key. Without products the database is left as it is. The page
// moves the pictures into their own store when it next starts.
async function seedStorage(page, { products, local = {} } = {}) {
  await page.evaluate(async ({ products, local }) => {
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
      await done(indexedDB.deleteDatabase('tovrelin_v150'));
      const req = indexedDB.open('tovrelin_v150', 1);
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

// Every record in the store, by id, each picture back in its record's
// imageData where the record marks it as kept in the picture store.
function storedProducts(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('tovrelin_v150');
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

// Every key and value of every store of the database, read directly; a
// thumbnail is given as its type and size.
function rawDatabase(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('tovrelin_v150');
    req.onsuccess = () => {
      const db = req.result;
      const names = [...db.objectStoreNames];
      const tx = db.transaction(names);
      const out = { version: db.version, stores: {} };
      for (const name of names) {
        const entries = out.stores[name] = [];
        tx.objectStore(name).openCursor().onsuccess = (ev) => {
          const cursor = ev.target.result;
          if (!cursor) return;
          const v = cursor.value;
          entries.push([cursor.key, v && v.bytes instanceof ArrayBuffer ? { type: v.type, size: v.bytes.byteLength } : v]);
          cursor.continue();
        };
      }
      tx.oncomplete = () => { db.close(); resolve(out); };
      tx.onerror = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  }));
}

// A row's description box as a user reaches it: a click makes the text a
// textarea, which the returned locator finds. `scope` is the page (with the
// product's id) or a row's locator.
async function descriptionArea(scope, id) {
  const within = id === undefined ? scope : scope.locator('#rows');
  const which = id === undefined ? '' : `[data-id="${id}"]`;
  await within.locator(`.inline-desc${which}`).click();
  return within.locator(`textarea.inline-desc${which}`);
}

// The description a row's box shows, as text or in its textarea.
function shownDescription(page, id) {
  return page.locator(`#rows .inline-desc[data-id="${id}"]`)
    .evaluate((box) => (box instanceof HTMLTextAreaElement ? box.value : box.textContent));
}

// Resolves once the blocks the records are also kept in (made in idle time)
// hold exactly the stored records; rejects after a minute.
async function recordBlocksMade(page) {
  const blocksHoldRecords = () => page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('tovrelin_v150');
    req.onsuccess = () => {
      const tx = req.result.transaction(['products', 'record-blocks']);
      const records = tx.objectStore('products').getAll();
      const blocks = tx.objectStore('record-blocks').getAll();
      tx.oncomplete = () => { req.result.close(); resolve(JSON.stringify(blocks.result.flat()) === JSON.stringify(records.result)); };
    };
  }));
  for (let tries = 0; !await blocksHoldRecords(); tries++) {
    if (tries === 600) throw new Error('the blocks of records were not made');
    await page.waitForTimeout(100);
  }
}

module.exports = { seedStorage, reloadReady, openSeeded, storedProducts, rawDatabase, recordBlocksMade, SPELLING_PAIRS,
  spellingProducts, descriptionArea, shownDescription };
