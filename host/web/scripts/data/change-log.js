// The shop's history: one change set per operation (core/history/change-set.js),
// stamped with this browser's hybrid clock and name, kept in their own store
// newest first, and bounded: the last HISTORY_FIELD_LIMIT field changes, and
// none older than a year.

import { makeChangeSet, boundedChanges } from '../core/history/change-set.js';
import { formatStamp } from '../core/history/hlc.js';
import { stampNow, thisDevice, deviceName } from './device.js';
import { CHANGES, changeSetTransaction, logWithNextWrite } from './storage.js';

export const HISTORY_FIELD_LIMIT = 100000;
const YEAR_MS = 365 * 24 * 3600 * 1000;

// A change set of this browser, stamped now.
export function newChangeSet({ op, words, changes, more: counted = 0 }) {
  const { changes: kept, more } = boundedChanges(changes);
  return makeChangeSet({ op, words, at: stampNow(), device: { id: thisDevice().id, name: deviceName() }, changes: kept, more: more + counted });
}

// Stores `set` in the transaction `tx` (which covers the change sets): after
// the newest one, counting on from its running total of field changes, and
// drops what falls out of the bounds.
function putInto(set) {
  return (tx) => {
    const store = tx.objectStore(CHANGES);
    store.openCursor(null, 'prev').onsuccess = (ev) => {
      const newest = ev.target.result;
      const before = newest && Number.isFinite(newest.value.upto) ? newest.value.upto : 0;
      set.upto = before + set.changes.length + (set.more || 0);
      store.put(set);
      dropPast(store, set.upto);
    };
  };
}

function dropPast(store, upto) {
  const deleteAll = (request) => {
    request.onsuccess = (ev) => {
      const cursor = ev.target.result;
      if (!cursor) return;
      cursor.delete();
      cursor.continue();
    };
  };
  if (upto > HISTORY_FIELD_LIMIT) deleteAll(store.index('upto').openCursor(IDBKeyRange.upperBound(upto - HISTORY_FIELD_LIMIT, true)));
  deleteAll(store.openCursor(IDBKeyRange.upperBound(formatStamp(Math.max(0, Date.now() - YEAR_MS), 0, ''), true)));
}

/**
 * Runs write() so that the first write of products it starts stores `set`
 * in its own transaction; when it starts none, `set` is stored after it.
 * Resolves with write()'s result.
 */
export async function writeLogged(set, write) {
  const { result, joined } = await logWithNextWrite(putInto(set), write);
  if (!joined) await storeChangeSet(set);
  return result;
}

// Stores a change set of an operation whose write was not one of products
// (settings, categories, the ad text in localStorage).
export function storeChangeSet(set) {
  return changeSetTransaction('readwrite', putInto(set));
}

// The newest change sets first, as the history window reads them:
// filter { key (one product's), op, since, until (stamps) }, at most
// `limit`, older than `before` (a stamp) when given.
export function readChangeSets({ key = null, op = null, since = null, until = null, before = null, limit = 200 } = {}) {
  const found = [];
  return changeSetTransaction('readonly', (tx) => {
    const store = tx.objectStore(CHANGES);
    const upper = [until, before].filter((v) => v !== null).sort()[0] || null;
    const range = since !== null && upper !== null ? IDBKeyRange.bound(since, upper, false, true)
      : since !== null ? IDBKeyRange.lowerBound(since) : upper !== null ? IDBKeyRange.upperBound(upper, true) : null;
    const source = key !== null ? store.index('keys') : op !== null ? store.index('op') : store;
    const indexRange = key !== null ? IDBKeyRange.only(key) : op !== null ? IDBKeyRange.only(op) : range;
    source.openCursor(indexRange, 'prev').onsuccess = (ev) => {
      const cursor = ev.target.result;
      if (!cursor || found.length >= limit) return;
      const set = cursor.value;
      // Newest first: past the earliest date asked, nothing more matches.
      if (since !== null && set.at < since) return;
      if (matches(set, { key, op, since, upper })) found.push(set);
      cursor.continue();
    };
  }, () => found);
}

function matches(set, { key, op, since, upper }) {
  if (key !== null && !set.keys.includes(key)) return false;
  if (op !== null && set.op !== op) return false;
  if (since !== null && set.at < since) return false;
  return upper === null || set.at < upper;
}

// Every change set later than `at` that touched one of `keys`.
export async function laterChangeSets(keys, at) {
  const found = new Map();
  await changeSetTransaction('readonly', (tx) => {
    const index = tx.objectStore(CHANGES).index('keys');
    for (const key of keys) {
      index.openCursor(IDBKeyRange.only(key), 'prev').onsuccess = (ev) => {
        const cursor = ev.target.result;
        if (!cursor || cursor.value.at <= at) return;
        found.set(cursor.value.at, cursor.value);
        cursor.continue();
      };
    }
  });
  return [...found.values()];
}

// Every change set, oldest first: what a full backup carries.
export function allChangeSets() {
  let request;
  return changeSetTransaction('readonly', (tx) => {
    request = tx.objectStore(CHANGES).getAll();
  }, () => request.result);
}
