// The browser storage behind the page: the products in IndexedDB, the
// category list and the ad text in localStorage.

import { products } from './store.js';
import { faCollator } from './format.js';
import { productCategory } from './product.js';
import { guardWrite, guardWriteNow } from './write-guard.js';

const DB_NAME = 'tovrelin_v150';
const DB_VERSION = 1;
const STORE = 'products';
export const CATEGORY_KEY = 'tovrelin_categories_v151';
export const AD_TEXT_KEY = 'tovrelin_ad_text_v1';

// One connection per operation: nothing stays open that could block a
// version change or a deletion of the database.
function openDB() {
  return new Promise((resolve, reject) => {
    let req;
    try {
      req = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      reject(e);
      return;
    }
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'id' });
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// Failed writes leave the database behind `products`. A whole-list write
// that starts after them makes them good; until then saveChanges writes the
// whole list too.
let failedWrites = 0;
let failuresMadeGood = 0;

// Runs fill(store) in one transaction; resolves with result() once the
// transaction has completed, rejects with the first error.
// Writes pass the write guard: only the window that holds the data writes.
function transaction(mode, fill, result = () => undefined) {
  if (mode !== 'readwrite') return runTransaction(mode, fill, result);
  return guardWrite(async () => {
    try {
      return await runTransaction(mode, fill, result);
    } catch (e) {
      failedWrites++;
      throw e;
    }
  });
}

async function runTransaction(mode, fill, result) {
  const db = await openDB();
  return new Promise((resolve, reject) => {
    let tx;
    try {
      tx = db.transaction(STORE, mode);
    } catch (e) {
      db.close();
      reject(e);
      return;
    }
    let failure = null;
    tx.oncomplete = () => { db.close(); resolve(result()); };
    tx.onerror = (ev) => { failure = failure || (ev.target && ev.target.error) || tx.error; };
    tx.onabort = () => { db.close(); reject(failure || tx.error || new Error('transaction aborted')); };
    try {
      fill(tx.objectStore(STORE));
    } catch (e) {
      // A record the store refuses (no valid key, not cloneable) aborts the
      // whole transaction, so the previous content stays.
      failure = e;
      try { tx.abort(); } catch (_) { /* already finished */ }
    }
  });
}

export function readAll() {
  let req;
  return transaction('readonly', (store) => { req = store.getAll(); }, () => req.result || []);
}

export async function saveAll(arr) {
  const failuresBefore = failedWrites;
  await transaction('readwrite', (store) => {
    store.clear();
    for (const p of arr) store.put(p);
  });
  failuresMadeGood = Math.max(failuresMadeGood, failuresBefore);
}

// Writes the given records of `products`, which is all a whole-list write
// would change while the database holds the rest already; after a write
// that failed and was not made good it writes the whole list (saveAll).
export function saveChanges(records) {
  if (failedWrites !== failuresMadeGood) return saveAll(products);
  if (!records.length) return Promise.resolve();
  return transaction('readwrite', (store) => {
    for (const p of records) store.put(p);
  });
}

export function saveOne(p) {
  return transaction('readwrite', (store) => { store.put(p); });
}

export function deleteOne(id) {
  return transaction('readwrite', (store) => { store.delete(id); });
}

function cleanNames(list) {
  return list.map((c) => String(c).trim()).filter((c) => c !== '');
}

export function savedCategories() {
  try {
    const parsed = JSON.parse(localStorage.getItem(CATEGORY_KEY) || '[]');
    return Array.isArray(parsed) ? cleanNames(parsed) : [];
  } catch (e) {
    return [];
  }
}

export function saveCategories(a) {
  const text = JSON.stringify([...new Set(cleanNames(a))]);
  guardWriteNow(() => localStorage.setItem(CATEGORY_KEY, text));
}

// Saved categories joined with those in use, in Persian collation order.
export function categories() {
  const all = new Set(savedCategories());
  for (const p of products) {
    const c = productCategory(p);
    if (c) all.add(c);
  }
  return [...all].sort(faCollator.compare);
}
