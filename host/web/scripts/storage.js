// Page data: the in-memory product list, the IndexedDB store behind it, the
// category list in localStorage, and the small text helpers every view uses.

const STORAGE_DB_NAME = 'tovrelin_v150';
const STORAGE_DB_VERSION = 1;
const STORAGE_STORE = 'products';
const CATEGORY_KEY = 'tovrelin_categories_v151';
const AD_TEXT_KEY = 'tovrelin_ad_text_v1';
const NO_CATEGORY = 'بدون دسته‌بندی';

let products = [];   // the whole database, ordered by id after start-up
let filtered = [];   // what the list shows after search, filters and sort
let editId = null;   // product open in the editor, null for a new one

// One connection per operation: nothing stays open that could block a
// version change or a deletion of the database.
function openDB() {
  return new Promise((resolve, reject) => {
    let req;
    try {
      req = indexedDB.open(STORAGE_DB_NAME, STORAGE_DB_VERSION);
    } catch (e) {
      reject(e);
      return;
    }
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(STORAGE_STORE)) db.createObjectStore(STORAGE_STORE, { keyPath: 'id' });
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// Failed writes leave the database behind `products`. A whole-list write
// that starts after them makes them good; until then saveChanges writes the
// whole list too.
let storageFailedWrites = 0;
let storageFailuresMadeGood = 0;

// Runs fill(store) in one transaction; resolves with result() once the
// transaction has completed, rejects with the first error.
async function storageTransaction(mode, fill, result = () => undefined) {
  if (mode !== 'readwrite') return storageRun(mode, fill, result);
  try {
    return await storageRun(mode, fill, result);
  } catch (e) {
    storageFailedWrites++;
    throw e;
  }
}

async function storageRun(mode, fill, result) {
  const db = await openDB();
  return new Promise((resolve, reject) => {
    let tx;
    try {
      tx = db.transaction(STORAGE_STORE, mode);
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
      fill(tx.objectStore(STORAGE_STORE));
    } catch (e) {
      // A record the store refuses (no valid key, not cloneable) aborts the
      // whole transaction, so the previous content stays.
      failure = e;
      try { tx.abort(); } catch (_) { /* already finished */ }
    }
  });
}

function readAll() {
  let req;
  return storageTransaction('readonly', (store) => { req = store.getAll(); }, () => req.result || []);
}

async function saveAll(arr) {
  const failuresBefore = storageFailedWrites;
  await storageTransaction('readwrite', (store) => {
    store.clear();
    for (const p of arr) store.put(p);
  });
  storageFailuresMadeGood = Math.max(storageFailuresMadeGood, failuresBefore);
}

// Writes the given records of `products`, which is all a whole-list write
// would change while the database holds the rest already; after a write
// that failed and was not made good it writes the whole list (saveAll).
function saveChanges(records) {
  if (storageFailedWrites !== storageFailuresMadeGood) return saveAll(products);
  if (!records.length) return Promise.resolve();
  return storageTransaction('readwrite', (store) => {
    for (const p of records) store.put(p);
  });
}

function saveOne(p) {
  return storageTransaction('readwrite', (store) => { store.put(p); });
}

function deleteOne(id) {
  return storageTransaction('readwrite', (store) => { store.delete(id); });
}

function storageCleanNames(list) {
  return list.map((c) => String(c).trim()).filter((c) => c !== '');
}

function savedCategories() {
  try {
    const parsed = JSON.parse(localStorage.getItem(CATEGORY_KEY) || '[]');
    return Array.isArray(parsed) ? storageCleanNames(parsed) : [];
  } catch (e) {
    return [];
  }
}

function saveCategories(a) {
  localStorage.setItem(CATEGORY_KEY, JSON.stringify([...new Set(storageCleanNames(a))]));
}

const storageFaCollator = new Intl.Collator('fa');

function storageProductCategory(p) {
  return p.category == null ? '' : String(p.category).trim();
}

function categories() {
  const all = new Set(savedCategories());
  for (const p of products) {
    const c = storageProductCategory(p);
    if (c) all.add(c);
  }
  return [...all].sort(storageFaCollator.compare);
}

// The name a product is shown, counted and published under.
function groupLabel(p) {
  const c = p.category == null ? '' : String(p.category);
  return c === '' ? NO_CATEGORY : c;
}

const STORAGE_ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function esc(s) {
  if (s == null) return '';
  return String(s).replace(/[&<>"']/g, (ch) => STORAGE_ESC_MAP[ch]);
}

const storageFaNumber = new Intl.NumberFormat('fa-IR');

function fmt(n) {
  if (n == null || n === '' || n === 0) return storageFaNumber.format(0);
  return storageFaNumber.format(Number(n));
}

function nextId() {
  let max = 0;
  for (const p of products) {
    const id = Number(p.id);
    if (id > max) max = id;
  }
  return max + 1;
}

function nowIso() {
  return new Date().toISOString();
}

function showLastChange() {
  const el = document.getElementById('updated');
  if (el) el.textContent = new Date().toLocaleString('fa-IR');
}
