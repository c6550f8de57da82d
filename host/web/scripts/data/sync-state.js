// What this browser knows of the sync folder, in a database of its own
// (so the shop's database and its backups stay as they were): each field's
// order key (core/sync/field-order.js), how far each PC's file was read and
// applied, how far this PC's own changes went out, the clashes, and the
// folder and whether sync runs. Held in memory while the page is open;
// only what changed is written.

import { openDatabase, inTransaction } from './idb.js';

const DB_NAME = 'tovrelin_sync_v1';
const FIELDS = 'fields';
const META = 'meta';
const CLASHES = 'clashes';

const open = () => openDatabase(DB_NAME, 1, (db) => {
  for (const name of [FIELDS, META]) if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
  if (!db.objectStoreNames.contains(CLASHES)) db.createObjectStore(CLASHES, { keyPath: 'id' });
});

const EMPTY_META = () => ({
  folder: null, running: false, applied: {}, offsets: {}, pushedUpto: null, ownSize: 0,
  joined: false, devices: {}, entriesSinceSnapshot: 0,
});

export const syncState = { fields: new Map(), meta: EMPTY_META(), clashes: new Map(), loaded: false };
const dirtyFields = new Set();

export async function loadSyncState() {
  if (syncState.loaded) return syncState;
  const fields = new Map();
  let metaValue = null;
  let clashes = [];
  await inTransaction(open, [FIELDS, META, CLASHES], 'readonly', (tx) => {
    const store = tx.objectStore(FIELDS);
    store.openCursor().onsuccess = (ev) => {
      const cursor = ev.target.result;
      if (!cursor) return;
      fields.set(cursor.key, cursor.value);
      cursor.continue();
    };
    tx.objectStore(META).get('meta').onsuccess = (ev) => { metaValue = ev.target.result || null; };
    tx.objectStore(CLASHES).getAll().onsuccess = (ev) => { clashes = ev.target.result; };
  });
  syncState.fields = fields;
  syncState.meta = { ...EMPTY_META(), ...(metaValue || {}) };
  syncState.clashes = new Map(clashes.map((c) => [c.id, c]));
  syncState.loaded = true;
  return syncState;
}

export function fieldState(key, field) {
  return syncState.fields.get(key + '\u0000' + field);
}

export function setFieldState(key, field, state) {
  const id = key + '\u0000' + field;
  syncState.fields.set(id, state);
  dirtyFields.add(id);
}

export function replaceFieldStates(entries) {
  syncState.fields = new Map(entries.map(([id, k, b]) => [id, { k, b }]));
  for (const id of syncState.fields.keys()) dirtyFields.add(id);
}

export function addClashes(list) {
  const added = [];
  for (const c of list) {
    if (syncState.clashes.has(c.id)) continue;
    syncState.clashes.set(c.id, c);
    added.push(c);
  }
  return added;
}

export function settleClash(id) {
  const c = syncState.clashes.get(id);
  if (c) syncState.clashes.set(id, { ...c, settled: true });
}

// Writes what changed since the last save, in one transaction.
export async function saveSyncState() {
  const ids = [...dirtyFields];
  dirtyFields.clear();
  const meta = syncState.meta;
  const clashes = [...syncState.clashes.values()];
  try {
    await inTransaction(open, [FIELDS, META, CLASHES], 'readwrite', (tx) => {
      const store = tx.objectStore(FIELDS);
      for (const id of ids) {
        const s = syncState.fields.get(id);
        if (s) store.put(s, id);
        else store.delete(id);
      }
      tx.objectStore(META).put(meta, 'meta');
      const clashStore = tx.objectStore(CLASHES);
      for (const c of clashes) clashStore.put(c);
    });
  } catch (e) {
    for (const id of ids) dirtyFields.add(id);
    throw e;
  }
}

// A folder left or another shop's taken: this browser starts over with it.
export function forgetFolderState(folder) {
  syncState.fields = new Map();
  syncState.meta = { ...EMPTY_META(), folder };
  syncState.clashes = new Map();
  return inTransaction(open, [FIELDS, META, CLASHES], 'readwrite', (tx) => {
    tx.objectStore(FIELDS).clear();
    tx.objectStore(CLASHES).clear();
    tx.objectStore(META).put(syncState.meta, 'meta');
  });
}
