// The browser storage behind the page: the products in IndexedDB, the
// category list and the ad text in localStorage.
//
// The database holds four stores, each keyed by product id: the records
// ("products"), each picture apart from its record ("pictures", so that
// start-up need not read them), a small copy of each picture for the list
// ("thumbs", { type, bytes }) and the copy the catalogue and the print
// document carry ("outputs", a data URL, or '' where the picture itself
// goes out), and each picture's fingerprint ("picture-keys", its textHash,
// so that a safety copy tells which pictures it already holds without
// reading them). Every write of products is one transaction over all of
// them, so records, pictures, copies and fingerprints never part. One more
// store keeps the records again in blocks for a fast start-up (see
// record-blocks.js).

import { products } from './store.js';
import { PICTURE_STORED, carriedPicture, pictureStoredApart, recordWithoutPicture } from '../core/product/picture-field.js';
import { guardWrite, guardWriteNow, writesAreAllowed } from './write-guard.js';
import { openDatabase, inTransaction } from './idb.js';
import { blockBounds, blocksOf, readPlan } from '../core/product/record-blocks.js';
import { textHash } from '../core/text/text-hash.js';
import { announce } from './changes.js';

const DB_NAME = 'tovrelin_v150';
const DB_VERSION = 6;
const STORE = 'products';
const PICTURES = 'pictures';
const THUMBS = 'thumbs';
const OUTPUTS = 'outputs';
const BLOCKS = 'record-blocks';
const PICTURE_KEYS = 'picture-keys';
export const CHANGES = 'change-sets';
const ALL_STORES = [STORE, PICTURES, THUMBS, OUTPUTS, PICTURE_KEYS];
// What a write of products covers: the records' blocks go with them, and
// the change set that says what the write did (change-log.js).
const WRITE_STORES = [...ALL_STORES, BLOCKS, CHANGES];
// The stores that hold a picture, a copy of it or its fingerprint.
const PICTURE_STORES = [PICTURES, THUMBS, OUTPUTS, PICTURE_KEYS];
export const CATEGORY_KEY = 'tovrelin_categories_v151';
export const AD_TEXT_KEY = 'tovrelin_ad_text_v1';

// Told how far the move below has come: (records done, records in all).
const upgradeProgress = (done, total) => announce({ upgrade: { done, total } });
const PROGRESS_EVERY = 100;


// Version 1 kept each picture inside its record. The move happens in the
// upgrade's own transaction: every picture moves, or on a failure (or a
// page closed meanwhile) none does and the database stays as it was.
function movePicturesApart(tx) {
  // Their fingerprints are left to the first safety copy, which reads
  // every picture anyway.
  const pictures = tx.objectStore(PICTURES);
  const records = tx.objectStore(STORE);
  let total = 0;
  let done = 0;
  records.count().onsuccess = (ev) => {
    total = ev.target.result;
    upgradeProgress(0, total);
  };
  records.openCursor().onsuccess = (ev) => {
    const cursor = ev.target.result;
    if (!cursor) {
      upgradeProgress(total, total);
      return;
    }
    if (++done % PROGRESS_EVERY === 0) upgradeProgress(done, total);
    const picture = carriedPicture(cursor.value);
    if (picture !== null) {
      pictures.put(picture, cursor.primaryKey);
      cursor.update(recordWithoutPicture(cursor.value));
    }
    cursor.continue();
  };
}

function openDB() {
  return openDatabase(DB_NAME, DB_VERSION, (db, ev, req) => {
    if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'id' });
    if (!db.objectStoreNames.contains(PICTURES)) db.createObjectStore(PICTURES);
    if (!db.objectStoreNames.contains(THUMBS)) db.createObjectStore(THUMBS);
    // Version 2 had no output copies: they are made in idle time.
    if (!db.objectStoreNames.contains(OUTPUTS)) db.createObjectStore(OUTPUTS);
    // Version 3 had no blocks: start-up reads the records themselves until
    // their blocks are made.
    if (!db.objectStoreNames.contains(BLOCKS)) db.createObjectStore(BLOCKS);
    // Version 4 kept no fingerprints (nor does the move from version 1): a
    // picture without one is read and fingerprinted by the next safety copy.
    if (!db.objectStoreNames.contains(PICTURE_KEYS)) db.createObjectStore(PICTURE_KEYS);
    // Version 5 kept no history: it starts with the first change.
    if (!db.objectStoreNames.contains(CHANGES)) {
      const changes = db.createObjectStore(CHANGES, { keyPath: 'at' });
      changes.createIndex('keys', 'keys', { multiEntry: true });
      changes.createIndex('op', 'op');
      changes.createIndex('upto', 'upto');
    }
    if (ev.oldVersion === 1) movePicturesApart(req.transaction);
  });
}

// Failed writes leave the database behind `products`. A whole-list write
// that starts after them makes them good; until then saveChanges writes the
// whole list too.
let failedWrites = 0;
let failuresMadeGood = 0;

// Runs fill(tx) in one transaction over the named stores; resolves with
// result() once the transaction has completed, rejects with the first error.
// Writes pass the write guard: only the window that holds the data writes.
function transaction(names, mode, fill, result = () => undefined) {
  if (mode !== 'readwrite') return runTransaction(names, mode, fill, result);
  // The change set of the operation that makes this write is stored in the
  // same transaction: the write and its record of it never part.
  const logged = names === WRITE_STORES ? takeLoggedWith() : null;
  const fillAll = logged ? (tx) => { fill(tx); logged(tx); } : fill;
  return guardWrite(async () => {
    try {
      return await runTransaction(names, mode, fillAll, result);
    } catch (e) {
      failedWrites++;
      throw e;
    }
  });
}

function runTransaction(names, mode, fill, result) {
  return inTransaction(openDB, names, mode, fill, result);
}

// One write of change sets (put(tx) fills the store): handed to the next
// write of products when one is started at once, see logWithNextWrite.
let loggedWith = null;

function takeLoggedWith() {
  const put = loggedWith;
  loggedWith = null;
  return put;
}

/**
 * Runs write() with put(tx) joined to the first write of products that
 * write() starts (synchronously, as every write here does). Resolves with
 * { result, joined }: joined false when write() started none, so the
 * caller stores its change set on its own.
 */
export async function logWithNextWrite(put, write) {
  loggedWith = put;
  let pending;
  try {
    pending = write();
  } catch (e) {
    if (loggedWith === put) loggedWith = null;
    throw e;
  }
  const joined = loggedWith !== put;
  if (!joined) loggedWith = null;
  return { result: await pending, joined };
}

// A transaction over the change sets alone (reading the history, storing
// a change set no write of products carried, keeping them in bounds).
export function changeSetTransaction(mode, fill, result = () => undefined) {
  if (mode !== 'readwrite') return runTransaction([CHANGES], mode, fill, result);
  return guardWrite(() => runTransaction([CHANGES], mode, fill, result), { quiet: true });
}

// Every key and value of a store keyed apart from its values, as a Map.
function readKeyed(store) {
  const keys = store.getAllKeys();
  const values = store.getAll();
  return () => {
    const map = new Map();
    keys.result.forEach((key, i) => map.set(key, values.result[i]));
    return map;
  };
}

function keyRange({ lower, upper }) {
  if (lower === null) return upper === null ? null : IDBKeyRange.upperBound(upper, true);
  return upper === null ? IDBKeyRange.lowerBound(lower) : IDBKeyRange.bound(lower, upper, false, true);
}

// Every record in key order: the stored blocks, and the records without
// one read themselves (their blocks are then made in idle time).
function readRecords(tx) {
  const blocks = tx.objectStore(BLOCKS);
  const keys = blocks.getAllKeys();
  const values = blocks.getAll();
  let parts = [];
  values.onsuccess = () => {
    const stored = values.result;
    const records = tx.objectStore(STORE);
    parts = readPlan(keys.result, (i) => Array.isArray(stored[i])).map((step) => (step.block === undefined
      ? { request: records.getAll(keyRange(step.range)) } : { block: stored[step.block] }));
  };
  return () => {
    const readThemselves = parts.flatMap((part) => (part.request ? part.request.result : []));
    wantBlocks(blocksOf(readThemselves.map((p) => p.id)));
    return parts.flatMap((part) => part.block || part.request.result);
  };
}

// Blocks to make, one per idle moment, by the window that holds the data.
const wantedBlocks = new Set();
let makingBlocks = false;

function whenIdle(run) {
  if (window.requestIdleCallback) requestIdleCallback(run, { timeout: 5000 });
  else setTimeout(run, 50);
}

function wantBlocks(ks) {
  for (const k of ks) wantedBlocks.add(k);
  if (!wantedBlocks.size || makingBlocks) return;
  makingBlocks = true;
  whenIdle(makeWantedBlock);
}

// A block is made in one transaction with the read of its records, so that
// no write can come between. It is only a copy: a failure leaves its records
// to be read themselves.
async function makeWantedBlock() {
  const [k] = wantedBlocks;
  wantedBlocks.delete(k);
  if (!writesAreAllowed()) wantedBlocks.clear();
  else {
    try {
      await runTransaction([STORE, BLOCKS], 'readwrite', (tx) => {
        const { lower, upper } = blockBounds(k);
        tx.objectStore(STORE).getAll(IDBKeyRange.bound(lower, upper, false, true)).onsuccess = (ev) => {
          if (ev.target.result.length) tx.objectStore(BLOCKS).put(ev.target.result, k);
          else tx.objectStore(BLOCKS).delete(k);
        };
      });
    } catch (e) { /* made again after a later read or write */ }
  }
  if (wantedBlocks.size) whenIdle(makeWantedBlock);
  else makingBlocks = false;
}

// In a write of records: the blocks of these ids go, to be made again from
// what the write leaves.
function dropBlocks(tx, ids) {
  const ks = blocksOf(ids);
  for (const k of ks) tx.objectStore(BLOCKS).delete(k);
  wantBlocks(ks);
}

// What start-up reads: every record (their pictures stay in their store)
// and the list's thumbnails by product id.
export function readStart() {
  let records;
  let thumbs;
  return transaction([STORE, THUMBS, BLOCKS], 'readonly', (tx) => {
    records = readRecords(tx);
    thumbs = readKeyed(tx.objectStore(THUMBS));
  }, () => ({ records: records(), thumbs: thumbs() }));
}

// Every record whole, its picture back in its place: the products as a
// backup holds them.
export function readAll() {
  let records;
  let pictures;
  return transaction([STORE, PICTURES, BLOCKS], 'readonly', (tx) => {
    records = readRecords(tx);
    pictures = readKeyed(tx.objectStore(PICTURES));
  }, () => {
    const byId = pictures();
    return records().map((p) => {
      if (!pictureStoredApart(p)) return p;
      p.imageData = byId.has(p.id) ? byId.get(p.id) : '';
      return p;
    });
  });
}

// Every record as stored (a picture stored apart stays a mark) and the
// fingerprints of the stored pictures by product id; pictures stored before
// fingerprints were kept have none.
export function readRecordsAndPictureKeys() {
  let records;
  let keys;
  return transaction([STORE, BLOCKS, PICTURE_KEYS], 'readonly', (tx) => {
    records = readRecords(tx);
    keys = readKeyed(tx.objectStore(PICTURE_KEYS));
  }, () => ({ records: records(), keys: keys() }));
}

// Stores fingerprints made from pictures read earlier (id -> { picture, key }),
// each only while its product still has that very picture. A fingerprint
// can always be made again, so a failure here is not a failed write.
export function savePictureKeys(made) {
  if (!made.size || !writesAreAllowed()) return Promise.resolve();
  return runTransaction([PICTURES, PICTURE_KEYS], 'readwrite', (tx) => {
    const pictures = tx.objectStore(PICTURES);
    for (const [id, { picture, key }] of made) {
      pictures.get(id).onsuccess = (ev) => {
        if (ev.target.result === picture) tx.objectStore(PICTURE_KEYS).put(key, id);
      };
    }
  }).catch(() => undefined);
}

function readByIds(name, ids) {
  const found = new Map();
  return transaction([name], 'readonly', (tx) => {
    const store = tx.objectStore(name);
    for (const id of ids) {
      store.get(id).onsuccess = (ev) => {
        if (ev.target.result !== undefined) found.set(id, ev.target.result);
      };
    }
  }, () => found);
}

// The stored pictures of the given product ids, as a Map (ids without one are left out).
export function readPictures(ids) {
  return readByIds(PICTURES, ids);
}

// The output copies of the given product ids, as a Map: a data URL, or ''
// where the picture itself goes out; ids without one are left out.
export function readOutputCopies(ids) {
  return readByIds(OUTPUTS, ids);
}

// The ids that have an output copy, as a Set.
export function outputCopyIds() {
  let keys;
  return transaction([OUTPUTS], 'readonly', (tx) => {
    keys = tx.objectStore(OUTPUTS).getAllKeys();
  }, () => new Set(keys.result));
}

// A picture's copies ({ thumb, output }) written beside it, or dropped
// until they are made again.
function putCopies(tx, id, copies) {
  if (copies) {
    tx.objectStore(THUMBS).put(copies.thumb, id);
    tx.objectStore(OUTPUTS).put(copies.output, id);
  } else {
    tx.objectStore(THUMBS).delete(id);
    tx.objectStore(OUTPUTS).delete(id);
  }
}

// Puts one product: its record, with a picture it carries moved into the
// picture store (its copies then replaced by `copies`, or dropped until they
// are made). Returns the picture moved, or null.
function putProduct(tx, p, copies) {
  const picture = carriedPicture(p);
  if (picture === null) {
    tx.objectStore(STORE).put(p);
    return null;
  }
  tx.objectStore(STORE).put(recordWithoutPicture(p));
  tx.objectStore(PICTURES).put(picture, p.id);
  tx.objectStore(PICTURE_KEYS).put(textHash(picture), p.id);
  putCopies(tx, p.id, copies);
  return picture;
}

// Once written, the records in memory let go of the pictures they carried:
// the picture store has them now. A record given another picture meanwhile
// keeps that one.
function markStored(moved) {
  for (const [p, picture] of moved) if (p.imageData === picture) p.imageData = PICTURE_STORED;
}

// Pictures and their copies of products that are gone, or that have no
// picture any more, go too.
function dropPicturesExcept(tx, keep) {
  for (const name of PICTURE_STORES) {
    const store = tx.objectStore(name);
    if (!keep.size) {
      store.clear();
      continue;
    }
    store.getAllKeys().onsuccess = (ev) => {
      for (const key of ev.target.result) if (!keep.has(key)) store.delete(key);
    };
  }
}

export async function saveAll(arr) {
  const failuresBefore = failedWrites;
  const moved = [];
  await transaction(WRITE_STORES, 'readwrite', (tx) => {
    tx.objectStore(STORE).clear();
    tx.objectStore(BLOCKS).clear();
    wantBlocks(blocksOf(arr.map((p) => p.id)));
    const keep = new Set();
    for (const p of arr) {
      const picture = putProduct(tx, p, null);
      if (picture !== null) moved.push([p, picture]);
      if (picture !== null || pictureStoredApart(p)) keep.add(p.id);
    }
    dropPicturesExcept(tx, keep);
  });
  markStored(moved);
  failuresMadeGood = Math.max(failuresMadeGood, failuresBefore);
}

function saveProducts(records, copies) {
  const moved = [];
  return transaction(WRITE_STORES, 'readwrite', (tx) => {
    dropBlocks(tx, records.map((p) => p.id));
    for (const p of records) {
      const picture = putProduct(tx, p, copies);
      if (picture !== null) moved.push([p, picture]);
    }
  }).then(() => markStored(moved));
}

// Writes the given records of `products`, which is all a whole-list write
// would change while the database holds the rest already; after a write
// that failed and was not made good it writes the whole list (saveAll).
export function saveChanges(records) {
  if (failedWrites !== failuresMadeGood) return saveAll(products);
  if (!records.length) return Promise.resolve();
  return saveProducts(records, null);
}

// Deletes the records with these ids, and their pictures, in one
// transaction; like saveChanges, the whole list after a write that failed
// and was not made good.
export function saveRemovals(ids) {
  if (failedWrites !== failuresMadeGood) return saveAll(products);
  if (!ids.length) return Promise.resolve();
  return transaction(WRITE_STORES, 'readwrite', (tx) => {
    dropBlocks(tx, ids);
    for (const name of ALL_STORES) for (const id of ids) tx.objectStore(name).delete(id);
  });
}

// One product; `copies` are those of the picture it carries, when the
// caller has made them.
export function saveOne(p, copies = null) {
  if (p.imageData) return saveProducts([p], copies);
  // A product without a picture (one removed in the editor, say) keeps none
  // in the picture store either.
  return transaction(WRITE_STORES, 'readwrite', (tx) => {
    dropBlocks(tx, [p.id]);
    tx.objectStore(STORE).put(p);
    for (const name of PICTURE_STORES) tx.objectStore(name).delete(p.id);
  });
}

export function deleteOne(id) {
  return transaction(WRITE_STORES, 'readwrite', (tx) => {
    dropBlocks(tx, [id]);
    for (const name of ALL_STORES) tx.objectStore(name).delete(id);
  });
}

// Stores copies made from pictures read earlier ({ id, source, copies, key }),
// each only while its product still has that very picture: told by the
// picture's fingerprint when `key` (textHash(source)) is given and the store
// keeps one, else by the picture itself. Resolves with the ids stored.
// Copies can always be made again, so a failure here does not count as a
// failed write of the products.
export function saveCopies(made) {
  const stored = [];
  return runTransaction([PICTURES, THUMBS, OUTPUTS, PICTURE_KEYS], 'readwrite', (tx) => {
    const pictures = tx.objectStore(PICTURES);
    const keys = tx.objectStore(PICTURE_KEYS);
    const put = (id, copies) => {
      putCopies(tx, id, copies);
      stored.push(id);
    };
    const byPicture = (id, source, copies) => {
      pictures.get(id).onsuccess = (ev) => {
        if (ev.target.result === source) put(id, copies);
      };
    };
    for (const { id, source, copies, key } of made) {
      if (typeof key !== 'string') {
        byPicture(id, source, copies);
        continue;
      }
      keys.get(id).onsuccess = (ev) => {
        if (ev.target.result === undefined) byPicture(id, source, copies);
        else if (ev.target.result === key) put(id, copies);
      };
    }
  }, () => stored);
}

export function storedCategoryText() {
  return localStorage.getItem(CATEGORY_KEY);
}

export function saveCategoryText(text) {
  guardWriteNow(() => localStorage.setItem(CATEGORY_KEY, text));
}

export function storedAdText() {
  return localStorage.getItem(AD_TEXT_KEY) || '';
}

export function saveAdText(text) {
  guardWriteNow(() => localStorage.setItem(AD_TEXT_KEY, text));
}
