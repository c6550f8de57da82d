// Reading the shop's data into the page: when this window takes the data
// (start-up, or taking them over from another window), with the writes that
// tidy them; in a window that only shows them, after each change made
// elsewhere, without writing; and after a restore has replaced them.

import * as store from './store.js';
import * as storage from './storage.js';
import { loadSettings, saveSettingsLocal } from './settings.js';
import { productCategory } from './product.js';
import { showThemeColour, showLastChange } from './chrome.js';
import { apply, fillCats, cancelAllDescriptionSaves } from './list.js';
import { releaseAllPictures, prepareThumbUrls } from './list-pictures.js';
import { forgetAllPictures, rememberThumbs } from './pictures.js';
import { makeMissingCopies } from './thumbnails.js';
import { clearSelection } from './selection.js';
import { showSelectionCount } from './selection-bar.js';
import { showStoredAdText } from './ad-text.js';
import { finishInterruptedReplace } from './whole-data.js';
import { applyRescued, dropRescued } from './description-rescue.js';
import { clearSafetyCopies } from './safety-copy-store.js';

// Marks what a clearing still has to do if the page closes halfway.
export const AFTER_CLEARING = 'clear-safety-copies';

export async function loadData({ writes }) {
  loadSettings();
  if (writes) saveSettingsLocal();
  showThemeColour();
  showStoredAdText();
  if (writes && await finishInterruptedReplace() === AFTER_CLEARING) await clearSafetyCopies();
  // Records and thumbnails only: the pictures themselves stay in their store.
  const { records, thumbs } = await storage.readStart();
  records.sort((a, b) => Number(a.id) - Number(b.id));
  // What the list showed before (from another window's earlier data) goes.
  releaseAllPictures();
  forgetAllPictures();
  store.setProducts(records);
  rememberThumbs(thumbs);
  if (writes) {
    const rescued = applyRescued(records);
    if (rescued.length) await storage.saveChanges(rescued);
    dropRescued();
    // Only a record marked exactly true starts the clean-up; then every
    // marked record goes, whatever true-like value it carries.
    if (records.some((p) => p._placeholder === true)) {
      store.setProducts(records.filter((p) => !p._placeholder));
      await storage.saveAll(store.products);
    }
    storage.saveCategories(storage.savedCategories().concat(store.products.map(productCategory)));
  }
  showLastChange();
  fillCats();
  apply();
  showThumbnails();
}

// The thumbnails known now at once; those missing are made in idle time,
// and after them the output copies still missing.
function showThumbnails() {
  prepareThumbUrls();
  makeMissingCopies().then(prepareThumbUrls);
}

// After a restore wrote `products` and the stored texts: nothing of the old
// list may be written back (pending description saves go, and so do the
// thumbnails' object URLs), and the page shows the new data.
export function showReplacedData(products) {
  cancelAllDescriptionSaves();
  releaseAllPictures();
  forgetAllPictures();
  // Ticks were on the old products: the same ids may now be others.
  clearSelection();
  store.setProducts(products);
  loadSettings();
  showThemeColour();
  showStoredAdText();
  fillCats();
  apply();
  showSelectionCount();
  showThumbnails();
}
