// This PC's changes going out to the folder: each change set of its own
// (not those that sync itself applied) becomes an entry as soon as it is
// told of (so its field states are taken before anything else arrives),
// and the entries are appended to this PC's changes file in order, its
// pictures written before the line that names them.

import { outgoingEntry } from '../core/sync/outgoing.js';
import { entryBytes } from '../core/sync/checked-lines.js';
import { changesName } from '../core/sync/folder-names.js';
import { PICTURE_STORED } from '../core/product/picture-field.js';
import { SHOP_KEYS } from '../core/history/change-set.js';
import { products } from './store.js';
import { pictureOf } from './pictures.js';
import { appSettings } from './settings.js';
import { thisDevice } from './device.js';
import { allChangeSets } from './change-log.js';
import { appendFile, SyncHostError } from './sync-host.js';
import { pictureValue } from './sync-pictures.js';
import { syncState, fieldState, setFieldState } from './sync-state.js';

const queue = [];
const absorbed = new Set(); // stamps taken in since the page opened

function oursToSend(set) {
  return set && set.op !== 'sync' && set.device && set.device.id === thisDevice().id;
}

// A change set of this PC, taken in now: its entry waits in the queue.
export function absorbChangeSet(set) {
  if (!oursToSend(set) || absorbed.has(set.at)) return;
  const sent = syncState.meta.pushedUpto;
  if (sent && set.at <= sent) return;
  absorbed.add(set.at);
  const { entry, states } = outgoingEntry(set, { state: fieldState });
  for (const [key, field, s] of states) setFieldState(key, field, s);
  if (entry) queue.push(entry);
}

// The change sets made while sync was off (or before the page closed with
// entries still waiting), taken in, oldest first.
export async function absorbMissed() {
  for (const set of await allChangeSets()) absorbChangeSet(set);
}

export function waitingCount() {
  return queue.length;
}

// The values an entry carries that the history keeps by a mark only: a
// picture (by its file), the logo (whole).
async function withCarriedValues(entry, present) {
  const byKey = new Map(products.map((p) => [p.key, p]));
  for (const c of entry.changes) {
    if (c.field === 'imageData' && typeof c.to === 'string' && (c.to.startsWith('picture:') || c.to === PICTURE_STORED)) {
      const p = byKey.get(c.key);
      c.to = p ? await pictureValue(await pictureOf(p), present, thisDevice().id) : null;
    } else if (c.key === SHOP_KEYS.settings && c.field === 'logoData' && typeof c.to === 'string' && c.to.startsWith('logo:')) {
      c.to = appSettings.logoData || '';
    }
  }
  return entry;
}

/**
 * Appends the waiting entries to this PC's changes file. `present`: the
 * picture files listed; `size`: the file's size as listed. Resolves with
 * the number sent.
 */
export async function sendWaiting(present, size) {
  const name = changesName(thisDevice().id);
  let at = size;
  let sent = 0;
  while (queue.length) {
    const entry = await withCarriedValues(queue[0], present);
    try {
      at = await appendFile(name, at, entryBytes(entry));
    } catch (e) {
      // Our own file is only ever written here: another size means an
      // answer lost on the way after the line was written, or a file the
      // sync service put back; go on from the size it has.
      if (!(e instanceof SyncHostError) || e.code !== 'size-differs') throw e;
      at = e.size;
      continue;
    }
    queue.shift();
    syncState.meta.pushedUpto = entry.at;
    syncState.meta.entriesSinceSnapshot++;
    sent++;
  }
  syncState.meta.ownSize = at;
  return sent;
}
