// Start-up: every view wires its own elements before any data arrives, then
// the data are loaded and the list drawn.

import JSZip from 'jszip';
import * as store from './store.js';
import * as storage from './storage.js';
import * as settings from './settings.js';
import * as list from './list.js';
import * as listPictures from './list-pictures.js';
import * as pictures from './pictures.js';
import * as thumbnails from './thumbnails.js';
import * as product from './product.js';
import * as format from './format.js';
import * as zip from './zip.js';
import * as workbook from './workbook-write.js';
import * as publish from './publish.js';
import * as xlsxImport from './xlsx-import.js';
import { productCategory } from './product.js';
import { showThemeColour, showLastChange } from './chrome.js';
import { wireList, apply, fillCats } from './list.js';
import { wireListRows } from './list-rows.js';
import { wireEditor, edit, removeProduct } from './editor.js';
import { wireCategories } from './categories.js';
import { wireBackup } from './backup.js';
import { wirePublish } from './publish.js';
import { wireOutputScope } from './output-scope.js';
import { wireExcelImport } from './xlsx-import.js';
import { wireImportPreview } from './import-preview.js';
import { wireSettingsWindow } from './settings-window.js';
import { wireSelection } from './selection-view.js';
import { wireBulkPrice } from './bulk-price-window.js';
import { wireGroupActions } from './group-actions.js';
import { wireImportChanges } from './import-changes-window.js';

function wireAdText() {
  const box = document.getElementById('adText');
  box.value = localStorage.getItem(storage.AD_TEXT_KEY) || '';
  box.addEventListener('input', () => localStorage.setItem(storage.AD_TEXT_KEY, box.value));
}

// Without this the browser may evict the whole price list under disk pressure.
function askPersistentStorage() {
  try {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
  } catch (e) { /* not offered: nothing to do */ }
}

async function load() {
  try {
    // Records and thumbnails only: the pictures themselves stay in their store.
    const { records, thumbs } = await storage.readStart();
    records.sort((a, b) => Number(a.id) - Number(b.id));
    store.setProducts(records);
    pictures.rememberThumbs(thumbs);
    // Only a record marked exactly true starts the clean-up; then every
    // marked record goes, whatever true-like value it carries.
    if (records.some((p) => p._placeholder === true)) {
      store.setProducts(records.filter((p) => !p._placeholder));
      await storage.saveAll(store.products);
    }
    storage.saveCategories(storage.savedCategories().concat(store.products.map(productCategory)));
    showLastChange();
    fillCats();
    apply();
    listPictures.prepareThumbUrls();
    thumbnails.makeMissingThumbs().then(listPictures.prepareThumbUrls);
  } catch (e) {
    alert('خطا در اجرای برنامه: ' + String(e));
    // Draw the empty state so the page stays usable.
    try { fillCats(); apply(); } catch (_) { /* nothing more to show */ }
  } finally {
    window.__tovrelinReady = true;
  }
}

// Tests and benchmarks (and only they, which set the flag before the page
// loads) reach the page's modules through this one object.
if (window.__tovrelinTestHook === true) {
  window.__tovrelin = {
    store, storage, settings, list, listPictures, pictures, thumbnails, product, format, zip, workbook, publish, xlsxImport, JSZip,
  };
}

wireAdText();
wireListRows();
wireList({ edit, remove: removeProduct });
wireEditor();
wireCategories();
wireBackup();
wirePublish();
wireOutputScope();
wireExcelImport();
wireImportPreview();
wireSettingsWindow();
wireSelection();
wireBulkPrice();
wireGroupActions();
wireImportChanges();
settings.loadSettings();
settings.saveSettingsLocal();
showThemeColour();
askPersistentStorage();
load();
