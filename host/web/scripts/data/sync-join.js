// Starting sync on a folder: what it holds (a new folder, or another PC's
// shop: whose, how many products), and joining it — an empty list takes
// the folder's shop, a list of its own merges with it or is replaced by it,
// after a safety copy either way.

import { matchForMerge, snapshotPlan } from '../core/sync/join-plan.js';
import { sortListing } from '../core/sync/folder-names.js';
import { recordChanges } from '../core/history/change-set.js';
import { products } from './store.js';
import { thisDevice, stampNow } from './device.js';
import { savedCategories } from './categories.js';
import { withSafetyCopy } from './safety-copies.js';
import { newChangeSet, storeChangeSet } from './change-log.js';
import { changeProducts } from './product-changes.js';
import { saveChanges } from './storage.js';
import { setHostFolder, listFolder } from './sync-host.js';
import { syncState, loadSyncState, forgetFolderState, replaceFieldStates, saveSyncState } from './sync-state.js';
import { newestSnapshot } from './sync-snapshot.js';
import { pictureData, isPictureFile } from './sync-pictures.js';
import { applyPlan } from './sync-apply.js';
import { runSync } from './sync-run.js';

/**
 * What the folder holds: { folder, created, snapshot (another PC's newest,
 * or null), match (for a PC with its own list: the merge's preview) }.
 */
export async function lookAtFolder(folder) {
  await loadSyncState();
  const set = await setHostFolder(folder, true);
  const sorted = sortListing(await listFolder());
  const snapshot = await newestSnapshot(sorted.snapshots, thisDevice().id);
  const match = snapshot && products.length ? matchForMerge(products, snapshot.products) : null;
  const joinedHere = syncState.meta.joined && syncState.meta.folder === set.folder;
  return { folder: set.folder, created: set.created, snapshot, match, joinedHere, pictures: sorted.pictures };
}

async function snapshotPictures(snapshot, present) {
  const pictures = new Map();
  for (const record of snapshot.products) {
    if (!isPictureFile(record.imageData) || pictures.has(record.imageData)) continue;
    pictures.set(record.imageData, (await pictureData(record.imageData, present)) || '');
  }
  return pictures;
}

async function takeSnapshot(look, { dropKeys = [], keepCategories = false } = {}) {
  const { snapshot } = look;
  const plan = snapshotPlan(snapshot, { localCategories: savedCategories(), dropKeys, keepCategories });
  const pictures = await snapshotPictures(snapshot, look.pictures);
  await applyPlan(plan, pictures, 'از ' + (snapshot.device.name || 'رایانه دیگر'));
  replaceFieldStates(snapshot.fields || []);
  syncState.meta.applied = { ...(snapshot.applied || {}) };
  syncState.meta.devices[snapshot.device.id] = { name: snapshot.device.name || '', at: snapshot.applied[snapshot.device.id] || snapshot.at };
}

// The local products matched to the folder's take its keys; those only here
// go out as added, in a change set of their own.
async function mergeOwnList(look) {
  const { pairs, onlyHere } = look.match;
  await changeProducts({
    op: 'sync',
    words: 'پیوستن به پوشه همگام‌سازی',
    change: (keep) => {
      for (const [here, there] of pairs) {
        keep(here);
        here.key = there.key;
      }
      return pairs.map(([here]) => here);
    },
    write: (touched) => saveChanges(touched),
  });
  await takeSnapshot(look, { keepCategories: true });
  const added = onlyHere.flatMap((p) => recordChanges(p.key, null, p));
  if (added.length) {
    const set = newChangeSet({ op: 'sync-join', words: 'کالاهای این رایانه', changes: added });
    await storeChangeSet(set);
    return set;
  }
  return null;
}

/**
 * Joins `look.folder` and starts sync. how: 'prepare' (a folder with no
 * shop yet), 'take' (this list is empty), 'merge' or 'replace'.
 */
export async function joinFolder(look, how) {
  if (!look.joinedHere) await forgetFolderState(look.folder);
  if (!look.joinedHere) {
    // What this PC did before joining is in the snapshot it writes, or
    // was replaced by the folder's: it does not go out again.
    syncState.meta.pushedUpto = stampNow();
    if (how === 'take') await takeSnapshot(look);
    else if (how === 'replace') {
      await withSafetyCopy('restore', () => takeSnapshot(look, { dropKeys: products.map((p) => p.key).filter((k) => !look.snapshot.products.some((s) => s.key === k)) }));
    } else if (how === 'merge') await withSafetyCopy('import', () => mergeOwnList(look));
    syncState.meta.joined = true;
    syncState.meta.folder = look.folder;
    await saveSyncState();
    await runSync();
    return;
  }
  await runSync();
}
