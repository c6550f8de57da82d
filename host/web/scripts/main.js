// Start-up: every view wires its own elements before any data arrives; then
// the window takes the data (other windows of the page hand them over, see
// tab-lock.js), and they are loaded and the list drawn.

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
import { showThemeColour } from './chrome.js';
import { wireList, flushDescriptionSaves } from './list.js';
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
import { wireAdText } from './ad-text.js';
import { wirePageClose } from './page-close.js';
import { startTabLock, beforeHandOver } from './tab-lock.js';
import { wireWindowNotice, showPassiveNotice, showWaitingNotice, hideWindowNotice } from './window-notice.js';
import { loadData } from './data-load.js';
import { asTidying } from './write-guard.js';
import { wireUndoNotice } from './undo-notice.js';
import { wireCopiesWindow } from './safety-copies-window.js';
import { wireAutoBackup, lookUpBackupFolder, readKeptFolder } from './auto-backup.js';
import { wireAutoBackupWindow, showBackupReminder } from './auto-backup-window.js';
import { wireEmptyStoreNotice, showEmptyStoreNoticeIfEmpty } from './empty-store-notice.js';
import * as safetyCopies from './safety-copies.js';
import * as autoBackup from './auto-backup.js';

// Without this the browser may evict the whole price list under disk pressure.
function askPersistentStorage() {
  try {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
  } catch (e) { /* not offered: nothing to do */ }
}

let started = false;

// This window holds the data (at start-up, or taken over from another
// window): read them, tidying what needs it.
async function activated() {
  hideWindowNotice();
  try {
    const keptFolder = readKeptFolder();
    await asTidying(() => loadData({ writes: true }));
    await lookUpBackupFolder(keptFolder);
    if (!started) showEmptyStoreNoticeIfEmpty();
    showBackupReminder();
  } catch (e) {
    alert('خطا در اجرای برنامه: ' + String(e));
    // Draw the empty state so the page stays usable.
    try { list.fillCats(); list.apply(); } catch (_) { /* nothing more to show */ }
  } finally {
    started = true;
    window.__tovrelinReady = true;
  }
}

// Another window changed the data: show them as they are now.
async function othersChanged() {
  try {
    await loadData({ writes: false });
  } catch (e) {
    // The list stays as it was until the next change or the take-over.
  }
}

// Tests and benchmarks (and only they, which set the flag before the page
// loads) reach the page's modules through this one object.
if (window.__tovrelinTestHook === true) {
  window.__tovrelin = {
    store, storage, settings, list, listPictures, pictures, thumbnails, product, format, zip, workbook, publish, xlsxImport,
    safetyCopies, autoBackup, JSZip,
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
wireWindowNotice();
wireUndoNotice();
wireCopiesWindow();
wireAutoBackup();
wireAutoBackupWindow();
wireEmptyStoreNotice();
wirePageClose();
settings.loadSettings();
showThemeColour();
askPersistentStorage();
// Descriptions still waiting for their delayed save are written before the
// data go to another window; after that this window may not write them.
beforeHandOver(flushDescriptionSaves);
startTabLock({
  activated,
  handingOver: showPassiveNotice,
  passive: showPassiveNotice,
  waiting: showWaitingNotice,
  othersChanged,
});
