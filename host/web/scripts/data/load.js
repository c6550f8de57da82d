// Reading the shop's data into the page: when this window takes the data
// (start-up, or taking them over from another window), with the writes that
// tidy them; in a window that only shows them, after each change made
// elsewhere, without writing; and after a restore has replaced them.
// Resolves with { lostHeld }: descriptions typed here while another window
// held the data whose product is gone, so they could not be saved.

import * as store from './store.js';
import * as storage from './storage.js';
import { loadSettings, saveSettingsLocal } from './settings.js';
import { loadPricing } from './pricing.js';
import { forgetAllPictures, rememberThumbs } from './pictures.js';
import { makeMissingCopies } from './thumbnails.js';
import { clearSelection } from './selection.js';
import { finishInterruptedReplace } from './whole-data.js';
import { applyRescued, dropRescued } from './description-rescue.js';
import { cancelAllDescriptionSaves, showHeldDescriptions, saveHeldDescriptions } from './description-saves.js';
import { keepCategoriesInUse } from './categories.js';
import { clearSafetyCopies, dropSafetyCopiesBut } from './safety-copy-store.js';
import { announce } from './changes.js';
import { recordWithinBounds } from '../core/safety/restore-check.js';
import { giveKeys } from './product-keys.js';

// A window that only shows the data shows records past the record's bounds
// (stored before they held) cut; the one that holds them cuts them in store
// too, after a safety copy (cut-records.js).
function withinBounds(records, writes) {
  if (writes) return records;
  return records.map(recordWithinBounds);
}


// What a clearing still had to do when the page closed halfway: drop the
// safety copies but the one it took (a page of before kept none).
const AFTER_CLEARING_BEFORE = 'clear-safety-copies';

async function finishClearing(afterward) {
  if (afterward === AFTER_CLEARING_BEFORE) await clearSafetyCopies();
  else if (afterward && typeof afterward === 'object' && Number.isInteger(afterward.keepCopy)) {
    await dropSafetyCopiesBut(afterward.keepCopy);
  }
}

export async function loadData({ writes }) {
  loadSettings();
  if (writes) saveSettingsLocal();
  if (writes) await finishClearing(await finishInterruptedReplace());
  // Records and thumbnails only: the pictures themselves stay in their store.
  const read = await storage.readStart();
  const { thumbs } = read;
  const records = withinBounds(read.records, writes);
  records.sort((a, b) => Number(a.id) - Number(b.id));
  // What the list showed before (from another window's earlier data) goes.
  forgetAllPictures();
  store.setProducts(records);
  rememberThumbs(thumbs);
  if (writes) await tidy(records);
  // Descriptions typed here while another window held the data: shown over
  // what it stored, and saved once this window holds the data.
  let lostHeld = [];
  if (writes) lostHeld = saveHeldDescriptions();
  else showHeldDescriptions();
  announce({ replaced: true });
  makeThumbnails();
  return { lostHeld };
}

// Descriptions rescued from a page that closed go into their records; the
// placeholders of an old version go; every category in use is saved.
async function tidy(records) {
  const keyed = giveKeys(records);
  const rescued = await applyRescued(records);
  const toSave = new Set([...keyed, ...rescued]);
  if (toSave.size) await storage.saveChanges([...toSave]);
  await dropRescued();
  // Only a record marked exactly true starts the clean-up; then every
  // marked record goes, whatever true-like value it carries.
  if (records.some((p) => p._placeholder === true)) {
    store.setProducts(records.filter((p) => !p._placeholder));
    await storage.saveAll(store.products);
  }
  keepCategoriesInUse();
}

// The thumbnails missing are made in idle time, and after them the output
// copies still missing.
function makeThumbnails() {
  makeMissingCopies().then(() => announce({ thumbs: true }));
}

// After a restore wrote `products` and the stored texts: nothing of the old
// list may be written back (pending description saves go, and so do the
// pictures in memory), and the page shows the new data.
export function adoptReplacedData(products, changeSet = null) {
  cancelAllDescriptionSaves();
  // Texts typed into the old list must not land in the new one at the next start.
  dropRescued();
  forgetAllPictures();
  // Ticks were on the old products: the same ids may now be others.
  clearSelection();
  store.setProducts(products);
  loadSettings();
  loadPricing();
  announce({ replaced: true, changeSet });
  makeThumbnails();
}
