// The safety copies: the whole data as it was before an operation that
// replaced much of it, kept in a database of their own so that they do not
// depend on the shape of the products database. The newest ten are kept; a
// picture is stored once for all copies that hold it.
//
//   copies    { id, time, reason, count, size, pictureKeys, pictureSizes }
//   copyData  { id, products (pictures taken out), pictures (key per product or null), local }
//   pictures  { key, data }

import { hashedLength } from '../core/text/text-hash.js';
import { guardWrite } from './write-guard.js';
import { openDatabase, inTransaction } from './idb.js';

const DB_NAME = 'tovrelin_safety_copies';
const DB_VERSION = 1;
export const SAFETY_COPIES_KEPT = 10;

// The pictures a copy adds are written in pieces of this many milliseconds
// (each write copies its picture on the page's thread), the next piece from
// the last write's answer: one transaction still, with the page answering
// in between.
const PUT_SLICE_MS = 25;

const STORES = ['copies', 'copyData', 'pictures'];

function openCopies() {
  return openDatabase(DB_NAME, DB_VERSION, (db) => {
    if (!db.objectStoreNames.contains('copies')) db.createObjectStore('copies', { keyPath: 'id', autoIncrement: true });
    if (!db.objectStoreNames.contains('copyData')) db.createObjectStore('copyData', { keyPath: 'id' });
    if (!db.objectStoreNames.contains('pictures')) db.createObjectStore('pictures', { keyPath: 'key' });
  });
}

// Runs fill(stores, tx) in one transaction over all three stores; resolves
// with result() once it has completed.
function copiesTransaction(mode, fill, result = () => undefined) {
  return inTransaction(openCopies, STORES, mode, (tx) => {
    fill({ copies: tx.objectStore('copies'), copyData: tx.objectStore('copyData'), pictures: tx.objectStore('pictures') }, tx);
  }, result);
}

function textSize(value) {
  return value == null ? 0 : String(value).length;
}

// Thrown when a picture the copy counted on was dropped in the meantime.
export class HeldPictureGone extends Error {}

// The fingerprints of the pictures the copies hold, as a Set.
export async function heldPictureKeys() {
  let keys;
  await copiesTransaction('readonly', (stores) => {
    keys = stores.pictures.getAllKeys();
  });
  return new Set(keys.result);
}

// Stores a copy ({ records, keys, pictures, local }: records with their
// pictures taken out, a fingerprint or null per record, the pictures the
// copies did not hold, the stored texts); resolves with its id. Copies
// beyond the newest ten go, and with them the pictures no copy holds.
export function storeSafetyCopy({ records, keys, pictures, local }, reason) {
  const pictureKeys = [...new Set(keys.filter(Boolean))];
  const meta = {
    time: new Date().toISOString(),
    reason,
    count: records.length,
    size: textSize(JSON.stringify(records)) + Object.values(local).reduce((n, v) => n + textSize(v), 0),
    pictureKeys,
    pictureSizes: pictureKeys.map(hashedLength),
  };
  let id = null;
  let gone = false;
  return guardWrite(() => copiesTransaction('readwrite', (stores, tx) => {
    stores.pictures.getAllKeys().onsuccess = (ev) => {
      const stored = new Set(ev.target.result);
      if (pictureKeys.some((key) => !stored.has(key) && !pictures.has(key))) {
        gone = true;
        tx.abort();
        return;
      }
      const toAdd = [...pictures].filter(([key]) => !stored.has(key));
      const putFrom = (from) => {
        const end = performance.now() + PUT_SLICE_MS;
        let at = from;
        let last = null;
        while (at < toAdd.length && (at === from || performance.now() < end)) {
          const [key, data] = toAdd[at++];
          last = stores.pictures.put({ key, data });
        }
        if (at < toAdd.length) last.onsuccess = () => putFrom(at);
        else addCopy();
      };
      putFrom(0);
    };
    const addCopy = () => {
      stores.copies.add(meta).onsuccess = (added) => {
        id = added.target.result;
        stores.copyData.put({ id, products: records, pictures: keys, local });
        stores.copies.getAll().onsuccess = (all) => {
          const metas = all.target.result.sort((a, b) => a.id - b.id);
          const dropped = metas.slice(0, Math.max(0, metas.length - SAFETY_COPIES_KEPT));
          const keptKeys = new Set(metas.slice(dropped.length).flatMap((m) => m.pictureKeys));
          for (const m of dropped) {
            stores.copies.delete(m.id);
            stores.copyData.delete(m.id);
          }
          for (const key of new Set(dropped.flatMap((m) => m.pictureKeys))) {
            if (!keptKeys.has(key)) stores.pictures.delete(key);
          }
        };
      };
    };
  }, () => id).catch((e) => {
    throw gone ? new HeldPictureGone() : e;
  }), { quiet: true });
}

// The copies, newest first, and the room they take together (characters:
// records and texts per copy, each picture once).
export async function listSafetyCopies() {
  let metas = [];
  await copiesTransaction('readonly', (stores) => {
    stores.copies.getAll().onsuccess = (ev) => { metas = ev.target.result; };
  });
  metas.sort((a, b) => b.id - a.id);
  const pictureSizes = new Map();
  for (const m of metas) m.pictureKeys.forEach((key, i) => pictureSizes.set(key, m.pictureSizes[i]));
  let size = metas.reduce((n, m) => n + m.size, 0);
  for (const s of pictureSizes.values()) size += s;
  return { copies: metas, size };
}

// The whole data of one copy ({ products, local }) with its pictures back in place.
export async function readSafetyCopy(id) {
  let data = null;
  const pictures = new Map();
  await copiesTransaction('readonly', (stores) => {
    stores.copyData.get(id).onsuccess = (ev) => {
      data = ev.target.result || null;
      if (!data) return;
      for (const key of new Set(data.pictures.filter(Boolean))) {
        stores.pictures.get(key).onsuccess = (got) => {
          if (got.target.result) pictures.set(key, got.target.result.data);
        };
      }
    };
  });
  if (!data) throw new Error('این نسخه ایمنی دیگر وجود ندارد.');
  const products = data.products.map((p, i) => {
    const key = data.pictures[i];
    if (!key) return p;
    if (!pictures.has(key)) throw new Error('عکس یکی از کالاهای این نسخه ایمنی پیدا نشد.');
    p.imageData = pictures.get(key);
    return p;
  });
  return { products, local: data.local };
}

// Every copy but `keepId` goes, with the pictures only they held (keepId 0:
// every copy).
export function dropSafetyCopiesBut(keepId) {
  return guardWrite(() => copiesTransaction('readwrite', (stores) => {
    stores.copies.getAll().onsuccess = (ev) => {
      const metas = ev.target.result;
      const kept = metas.find((m) => m.id === keepId);
      const keptKeys = new Set(kept ? kept.pictureKeys : []);
      for (const m of metas) {
        if (m === kept) continue;
        stores.copies.delete(m.id);
        stores.copyData.delete(m.id);
      }
      for (const key of new Set(metas.flatMap((m) => m.pictureKeys))) {
        if (!keptKeys.has(key)) stores.pictures.delete(key);
      }
    };
  }), { quiet: true });
}

export function clearSafetyCopies() {
  return guardWrite(() => copiesTransaction('readwrite', (stores) => {
    stores.copies.clear();
    stores.copyData.clear();
    stores.pictures.clear();
  }), { quiet: true });
}
