// Descriptions typed and not yet written to the database. A browser closed
// whole, or killed, may end the page before its delayed save, or before a
// write started then lands. Two copies are kept at each keystroke: in
// localStorage (at once, but the browser puts it on disk only a while
// later) and in a small database of its own written with strict durability,
// which is on disk a few milliseconds after the key. The next start-up puts
// the newer of the two into the records they belong to.

import { guardWriteNow, guardWrite } from './write-guard.js';
import { openDatabase, inTransaction } from './idb.js';

const RESCUE_KEY = 'tovrelin_unsaved_descriptions_v1';
const RESCUE_DB = 'tovrelin_rescue';
const RESCUE_STORE = 'descriptions';
const DURABLE = { durability: 'strict' };

function openRescueDb() {
  return openDatabase(RESCUE_DB, 1, (db) => {
    if (!db.objectStoreNames.contains(RESCUE_STORE)) db.createObjectStore(RESCUE_STORE, { keyPath: 'id' });
  });
}

function rescueTransaction(mode, fill, result) {
  return inTransaction(openRescueDb, [RESCUE_STORE], mode, fill, result, DURABLE);
}

function isEntry(e) {
  return !!e && typeof e.description === 'string';
}

export function rescuedDescriptions() {
  try {
    const list = JSON.parse(localStorage.getItem(RESCUE_KEY) || '[]');
    return Array.isArray(list) ? list.filter(isEntry) : [];
  } catch (e) {
    return [];
  }
}

// The texts waiting for their durable write, by id: while one write is
// under way the keys typed meanwhile gather here and go in the next one.
const waitingDurable = new Map();
let durableWriting = false;

async function writeDurably() {
  if (durableWriting) return;
  durableWriting = true;
  try {
    while (waitingDurable.size) {
      const entries = [...waitingDurable.values()];
      waitingDurable.clear();
      await guardWrite(() => rescueTransaction('readwrite', (tx) => {
        const store = tx.objectStore(RESCUE_STORE);
        for (const entry of entries) store.put(entry);
      }), { quiet: true });
    }
  } catch (e) {
    // No database (private mode, no room): the localStorage copy and the
    // delayed save remain.
  } finally {
    durableWriting = false;
  }
}

// Keeps [{ id, description }] with the time they were typed by; a later text
// for the same product replaces an earlier one. Written on each keystroke,
// so it stays small (only texts whose save has not landed) and tells no
// other window: the database write that follows does.
export function keepForRescue(entries) {
  const at = new Date().toISOString();
  const stamped = entries.map((e) => ({ ...e, at }));
  for (const entry of stamped) waitingDurable.set(entry.id, entry);
  writeDurably();
  const kept = rescuedDescriptions().filter((old) => !entries.some((e) => e.id === old.id));
  guardWriteNow(() => localStorage.setItem(RESCUE_KEY, JSON.stringify(kept.concat(stamped))), { quiet: true });
}

const sameText = (a, b) => a.id === b.id && a.description === b.description;

// Forgets the entries once their own save has landed (a newer text stays).
// The durable copy is deleted in a transaction after any write of it that
// was started before, so an older write cannot bring it back.
export function forgetRescued(entries) {
  for (const [id, waiting] of waitingDurable) {
    if (entries.some((e) => sameText(e, waiting))) waitingDurable.delete(id);
  }
  rescueTransaction('readwrite', (tx) => {
    const store = tx.objectStore(RESCUE_STORE);
    for (const entry of entries) {
      store.get(entry.id).onsuccess = (ev) => {
        if (ev.target.result && sameText(entry, ev.target.result)) store.delete(entry.id);
      };
    }
  }).catch(() => { /* kept: the next start finds the record holding the same text */ });
  const left = rescuedDescriptions().filter((old) => !entries.some((e) => sameText(e, old)));
  if (left.length) localStorage.setItem(RESCUE_KEY, JSON.stringify(left));
  else localStorage.removeItem(RESCUE_KEY);
}

function durableDescriptions() {
  let found = [];
  return rescueTransaction('readonly', (tx) => {
    tx.objectStore(RESCUE_STORE).getAll().onsuccess = (ev) => { found = ev.target.result; };
  }, () => found.filter(isEntry)).catch(() => []);
}

// Both copies, the later text of each product.
async function allRescued() {
  const newest = new Map();
  for (const entry of [...rescuedDescriptions(), ...await durableDescriptions()]) {
    const known = newest.get(entry.id);
    if (!known || String(entry.at || '') > String(known.at || '')) newest.set(entry.id, entry);
  }
  return [...newest.values()];
}

// Puts the kept texts into `records` (the stored list); resolves with the
// records it changed. The entries are forgotten by dropRescued once those
// are written.
export async function applyRescued(records) {
  const changed = [];
  for (const entry of await allRescued()) {
    const p = records.find((r) => r.id === entry.id);
    if (!p || p.description === entry.description) continue;
    p.description = entry.description;
    p.updatedAt = entry.at;
    changed.push(p);
  }
  return changed;
}

export async function dropRescued() {
  waitingDurable.clear();
  localStorage.removeItem(RESCUE_KEY);
  await rescueTransaction('readwrite', (tx) => tx.objectStore(RESCUE_STORE).clear()).catch(() => {});
}
