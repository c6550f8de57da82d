// Sync while it runs: every few seconds the folder is listed, what other
// PCs appended is read from where the last read stopped (whole checked
// lines only), merged and applied in one change, and this PC's waiting
// changes go out. A folder out of reach is tried again; changes made
// meanwhile wait in the history and go out when it is back.

import { announce } from './changes.js';
import { readEntries } from '../core/sync/checked-lines.js';
import { sortListing, changesName } from '../core/sync/folder-names.js';
import { emptyPlan, freshEntries, continuePlan, byStamp } from '../core/sync/merge.js';
import { nextTask } from '../core/app/next-task.js';
import { products } from './store.js';
import { appSettings } from './settings.js';
import { adText } from './ad-text.js';
import { thisDevice, sawStamp } from './device.js';
import { writesAreAllowed } from './write-guard.js';
import { listFolder, readFile, setHostFolder } from './sync-host.js';
import { syncState, loadSyncState, saveSyncState, fieldState, setFieldState, addClashes } from './sync-state.js';
import { absorbChangeSet, absorbMissed, sendWaiting, waitingCount } from './sync-outgoing.js';
import { pictureData, isPictureFile } from './sync-pictures.js';
import { applyPlan } from './sync-apply.js';
import { writeSnapshot } from './sync-snapshot.js';

export const SYNC_INTERVAL_MS = 2000;
const PIECE_MS = 40;
const SNAPSHOT_EVERY = 200;
// A picture named by a change but not yet in the folder is waited for this
// many rounds (a sync service may bring the line before the file).
const PICTURE_WAIT_ROUNDS = 20;

let timer = null;
let busy = null;
let pictureWaits = 0;
const status = { running: false, lastSync: null, problem: null, unknown: [], unknownCount: 0, broken: 0, refused: [], clockAhead: {} };

export function syncStatus() {
  return { ...status, folder: syncState.meta.folder, devices: syncState.meta.devices, waiting: waitingCount() };
}

// The views hear of the sync's state as a change { syncStatus }, and of
// clashes just found as { newClashes }.
function told() {
  announce({ syncStatus: true });
}

// Every change of this PC goes out to the folder: main.js hands each one
// here, as it hands it to the views.
export function changeMade(change) {
  if (status.running && change.changeSet) absorbChangeSet(change.changeSet);
}

function localView() {
  const byKey = new Map(products.map((p) => [p.key, p]));
  return {
    state: fieldState,
    value: (key, field) => {
      if (key === '$settings') return appSettings[field];
      if (key === '$adText') return adText();
      const p = byKey.get(key);
      return p ? p[field] : undefined;
    },
    exists: (key) => byKey.has(key),
  };
}

// What the other PCs appended since the last read: their entries, and the
// offsets to keep once they are applied.
async function readOthers(sorted) {
  const entries = [];
  const offsets = {};
  let broken = 0;
  for (const file of sorted.changes) {
    if (file.device === thisDevice().id) continue;
    let at = syncState.meta.offsets[file.name] || 0;
    if (file.size < at) at = 0; // a file put back shorter: read it again (applied entries are passed over)
    while (file.size > at) {
      const { bytes } = await readFile(file.name, at);
      if (!bytes.length) break;
      const read = readEntries(bytes);
      entries.push(...read.entries);
      broken += read.broken;
      if (!read.used) break;
      at += read.used;
    }
    offsets[file.name] = at;
  }
  return { entries, offsets, broken };
}

function pictureValuesOf(plan) {
  const values = new Set();
  for (const p of plan.products.values()) for (const v of Object.values(p.fields)) if (isPictureFile(v)) values.add(v);
  return values;
}

// Plans the merge a piece at a time, the page's thread free between pieces.
async function planInPieces(entries) {
  const plan = emptyPlan(syncState.meta.applied);
  const fresh = freshEntries(entries, plan, thisDevice().id).sort(byStamp);
  const local = localView();
  let i = 0;
  while (i < fresh.length) {
    const started = performance.now();
    while (i < fresh.length && performance.now() - started < PIECE_MS) {
      continuePlan(plan, fresh.slice(i, i + 50), { local, nowMs: Date.now() });
      i += 50;
    }
    if (i < fresh.length) await nextTask();
  }
  return plan;
}

async function fetchPictures(plan, present) {
  const pictures = new Map();
  for (const value of pictureValuesOf(plan)) {
    const data = await pictureData(value, present);
    if (data === null && pictureWaits < PICTURE_WAIT_ROUNDS) return null;
    pictures.set(value, data || '');
  }
  return pictures;
}

function wordsOf(plan) {
  const names = Object.values(plan.devices).map((d) => d.name).filter(Boolean);
  return names.length ? 'از ' + [...new Set(names)].join('، ') : '';
}

function keepPlan(plan, offsets) {
  for (const [, [key, field, s]] of plan.states) setFieldState(key, field, s);
  syncState.meta.applied = plan.applied;
  Object.assign(syncState.meta.offsets, offsets);
  for (const [id, d] of Object.entries(plan.devices)) {
    syncState.meta.devices[id] = { ...syncState.meta.devices[id], name: d.name, at: d.at };
    sawStamp(d.at);
  }
  const added = addClashes(plan.clashes);
  if (added.length) announce({ newClashes: added });
}

async function readAndApply(sorted) {
  const { entries, offsets, broken } = await readOthers(sorted);
  const plan = await planInPieces(entries);
  status.broken = broken;
  status.refused = plan.refused;
  Object.assign(status.clockAhead, plan.clockAhead);
  const pictures = await fetchPictures(plan, sorted.pictures);
  if (pictures === null) {
    pictureWaits++;
    return;
  }
  pictureWaits = 0;
  await applyPlan(plan, pictures, wordsOf(plan));
  keepPlan(plan, offsets);
}

// One round: read and apply what arrived, send what waits, now and then a
// snapshot.
export async function syncOnce() {
  if (busy) return busy;
  busy = (async () => {
    try {
      if (!writesAreAllowed()) return;
      const sorted = sortListing(await listFolder());
      status.unknown = sorted.unknown;
      status.unknownCount = sorted.unknownCount;
      await readAndApply(sorted);
      const own = sorted.changes.find((c) => c.name === changesName(thisDevice().id));
      await sendWaiting(sorted.pictures, own ? own.size : 0);
      const hasSnapshot = sorted.snapshots.some((s) => s.device === thisDevice().id);
      if (!hasSnapshot || syncState.meta.entriesSinceSnapshot >= SNAPSHOT_EVERY) await writeSnapshot(sorted.pictures);
      await saveSyncState();
      status.lastSync = new Date().toISOString();
      status.problem = null;
    } catch (e) {
      status.problem = e;
    } finally {
      busy = null;
      told();
    }
  })();
  return busy;
}

function schedule() {
  clearTimeout(timer);
  if (!status.running) return;
  timer = setTimeout(async () => {
    await syncOnce();
    schedule();
  }, SYNC_INTERVAL_MS);
}

// Runs sync on the folder already joined (see sync-join.js).
export async function runSync() {
  await loadSyncState();
  await setHostFolder(syncState.meta.folder, true);
  status.running = true;
  syncState.meta.running = true;
  await absorbMissed();
  await syncOnce();
  schedule();
}

export async function stopSync() {
  status.running = false;
  clearTimeout(timer);
  if (busy) await busy;
  syncState.meta.running = false;
  await saveSyncState();
  told();
}

export function syncIsRunning() {
  return status.running;
}
