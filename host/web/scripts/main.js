// Start-up, and the one place that wires the views to the data: every view
// wires its own elements and listens for changes of the data before any
// data arrive; then the window takes the data (other windows of the page
// hand them over, see data/tab-lock.js), and they are loaded and announced.

import JSZip from 'jszip';
import * as store from './data/store.js';
import * as storage from './data/storage.js';
import * as settings from './data/settings.js';
import * as list from './ui/list/list.js';
import * as listPictures from './ui/list/list-pictures.js';
import * as pictures from './data/pictures.js';
import * as thumbnails from './data/thumbnails.js';
import * as product from './core/product/product.js';
import * as format from './core/text/format.js';
import * as zip from './core/outputs/zip.js';
import * as workbook from './core/outputs/workbook-write.js';
import * as publish from './ui/outputs/publish.js';
import * as xlsxImport from './ui/import/xlsx-import.js';
import { showThemeColour, wireChrome } from './ui/app/chrome.js';
import { wireUpgradeLine } from './ui/app/upgrade-line.js';
import { wireDialogs } from './ui/app/dialogs.js';
import { wireFileButtons } from './ui/app/file-buttons.js';
import { wireMenus } from './ui/app/menus.js';
import { wireList } from './ui/list/list.js';
import * as descriptionSaves from './data/description-saves.js';
import * as categoryData from './data/categories.js';
import { wireListRows } from './ui/list/list-rows.js';
import { wireEditor, edit, removeProduct, openProductModalWithSku } from './ui/editor/editor.js';
import { wireCategories } from './ui/categories/categories.js';
import { wireBackup } from './ui/safety/backup.js';
import { wirePublish } from './ui/outputs/publish.js';
import { wireOutputScope } from './ui/outputs/output-scope.js';
import { wireExcelImport } from './ui/import/xlsx-import.js';
import { wireImportPreview } from './ui/import/import-preview.js';
import { wireSettingsWindow } from './ui/settings/settings-window.js';
import { wireSelection } from './ui/list/selection-view.js';
import { wireBulkPrice } from './ui/group/bulk-price-window.js';
import { wireGroupActions } from './ui/group/group-actions.js';
import { wireImportChanges } from './ui/import/import-changes-window.js';
import { wireAdText } from './ui/app/ad-text.js';
import { wirePageClose } from './ui/app/page-close.js';
import { startTabLock, beforeHandOver } from './data/tab-lock.js';
import { wireWindowNotice, showPassiveNotice, showWaitingNotice, showOpenedElsewhereNotice, hideWindowNotice } from './ui/app/window-notice.js';
import { showNotice } from './ui/app/notices.js';
import { loadData } from './data/load.js';
import { cutPastBounds } from './data/cut-records.js';
import { nextTask } from './core/app/next-task.js';
import { asTidying } from './data/write-guard.js';
import { wireUndoNotice } from './ui/app/undo-notice.js';
import { wireCopiesWindow } from './ui/safety/safety-copies-window.js';
import { wireAutoBackup, lookUpBackupFolder, readKeptFolder } from './data/auto-backup.js';
import { wireAutoBackupWindow, showBackupReminder } from './ui/safety/auto-backup-window.js';
import { wireEmptyStoreNotice, showEmptyStoreNoticeIfEmpty } from './ui/app/empty-store-notice.js';
import { earlierDataTraces } from './data/earlier-data.js';
import * as safetyCopies from './data/safety-copies.js';
import * as autoBackup from './data/auto-backup.js';
import { errorText } from './core/text/error-text.js';
import { wireLabels } from './ui/labels/labels-window.js';
import { wireImages } from './ui/images/images-window.js';
import * as imagesWindow from './ui/images/images-window.js';
import * as imageRender from './ui/images/image-render.js';
import * as imageLayout from './core/images/image-layout.js';
import { wireScanner } from './ui/list/scanner.js';
import { showCutRecordsNotice } from './ui/safety/cut-records-notice.js';
import { createHistoryWindow } from './ui/history/history-window.js';
import * as changeLog from './data/change-log.js';
import * as historyRevert from './data/history-revert.js';
import * as device from './data/device.js';
import * as productEdits from './data/product-edits.js';
import * as groupChanges from './data/group-changes.js';
import * as replaceAll from './data/replace-all.js';
import * as adTextData from './data/ad-text.js';
import * as groupPatches from './core/product/group-change.js';
import { displayMoney, currencyLabel } from './data/settings.js';
import { onDataChange } from './data/changes.js';
import { loadPricing } from './data/pricing.js';
import { wireRates } from './ui/pricing/rates-window.js';
import { wireRules, openRules } from './ui/pricing/rules-window.js';
import { wireReprice, openReprice } from './ui/pricing/reprice-window.js';
import { createSyncWindow } from './ui/sync/sync-window.js';
import { createClashesWindow } from './ui/sync/clashes-window.js';
import * as syncRun from './data/sync-run.js';

// Without this the browser may evict the whole price list under disk pressure.
function askPersistentStorage() {
  try {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
  } catch (e) { /* not offered: nothing to do */ }
}

let started = false;

const HOLDER_GONE_TEXT = 'پنجره‌ای که اطلاعات در آن باز بود بسته شد؛ اکنون این پنجره اطلاعات را نگه می‌دارد.';
const HELD_SAVED_TEXT = 'توضیحاتی که در این پنجره نوشتید ذخیره شد.';

// This window holds the data (at start-up, or taken over from another
// window): read them, tidying what needs it.
async function activated() {
  hideWindowNotice();
  try {
    const keptFolder = readKeptFolder();
    // Read before the start-up writes anything of its own.
    const hadData = earlierDataTraces();
    const { lostHeld } = await asTidying(() => loadData({ writes: true }));
    for (const { name, description } of lostHeld) {
      alert('توضیحاتی که برای کالای «' + name + '» نوشتید ذخیره نشد، چون این کالا در پنجره دیگری حذف شده است:\n' + description);
    }
    await lookUpBackupFolder(keptFolder);
    if (!started) showEmptyStoreNoticeIfEmpty(hadData);
    showBackupReminder();
    // Records past the bounds are looked for once the list is shown.
    nextTask().then(cutPastBounds).then((cut) => { if (cut) showCutRecordsNotice(cut); })
      .catch((e) => alert('متن‌های بلندتر از حد مجاز کوتاه نشد: ' + errorText(e)));
    syncWindow.resume();
  } catch (e) {
    alert('خطا در اجرای برنامه: ' + String(e));
    // Draw the empty state so the page stays usable.
    try { list.fillCats(); list.apply(); } catch (_) { /* nothing more to show */ }
  } finally {
    started = true;
    window.__tovrelinReady = true;
  }
}

// Another site's page opened this window while another window holds the
// data: show them, without writing.
async function openedElsewhere() {
  showOpenedElsewhereNotice();
  try {
    await loadData({ writes: false });
  } catch (e) {
    // The notice stays; the list fills at the next change or the take-over.
  } finally {
    window.__tovrelinReady = true;
  }
}

// The window that held the data went (closed, crashed): this one took them,
// writing what was typed here meanwhile.
async function holderGone() {
  const held = descriptionSaves.heldDescriptionCount();
  await activated();
  if (held) await descriptionSaves.flushDescriptionSaves();
  showNotice('holder-gone', held ? HOLDER_GONE_TEXT + ' ' + HELD_SAVED_TEXT : HOLDER_GONE_TEXT);
}

// Another window changed the data: show them as they are now.
async function othersChanged() {
  try {
    await loadData({ writes: false });
    loadPricing();
  } catch (e) {
    // The list stays as it was until the next change or the take-over.
  }
}

// Tests and benchmarks (and only they, which set the flag before the page
// loads) reach the page's modules through this one object.
// (The description saves and the category list moved into data/; tests
// still find them where they always did.)
if (window.__tovrelinTestHook === true) {
  window.__tovrelin = {
    store, storage: { ...storage, ...categoryData }, settings, list: { ...list, ...descriptionSaves }, listPictures, pictures,
    thumbnails, product, format, zip, workbook, publish, xlsxImport, safetyCopies, autoBackup, JSZip,
    images: { ...imageLayout, ...imageRender, ...imagesWindow },
    history: { ...changeLog, ...historyRevert, ...device },
    operations: { ...productEdits, ...groupChanges, ...replaceAll, ...adTextData, ...groupPatches },
    sync: syncRun,
  };
}

// The views told of every change of the data, in the order they were wired.
const views = [];
views.push(wireChrome());
views.push(wireUpgradeLine());
wireDialogs();
wireFileButtons();
wireMenus();
views.push(wireAdText());
views.push(wireListRows());
views.push(wireList({ edit, remove: removeProduct }));
views.push(wireEditor());
views.push(wireCategories());
wireBackup();
wirePublish();
views.push(wireOutputScope());
wireExcelImport();
wireImportPreview();
wireSettingsWindow();
views.push(wireSelection());
wireBulkPrice();
wireGroupActions();
wireImportChanges();
views.push(wireWindowNotice());
wireUndoNotice();
wireCopiesWindow();
wireAutoBackup();
views.push(wireAutoBackupWindow());
views.push(wireEmptyStoreNotice());
wirePageClose();
wireLabels();
wireImages();
views.push(wireRates({ openReprice }));
wireRules({ openReprice });
views.push(wireReprice());
const historyWindow = createHistoryWindow(document, {
  products: () => store.products,
  money: (v) => displayMoney(v) + ' ' + currencyLabel(),
  ask: (text) => confirm(text),
  tell: (text) => alert(text),
});
document.getElementById('openHistory').addEventListener('click', () => historyWindow.open());
document.getElementById('eHistory').addEventListener('click', () => {
  const p = store.findProduct(store.editId);
  if (p) historyWindow.open({ key: p.key, name: String(p.name == null ? '' : p.name) });
});
document.getElementById('eRules').addEventListener('click', () => {
  const p = store.findProduct(store.editId);
  if (p && p.key) openRules({ product: { key: p.key, name: String(p.name == null ? '' : p.name) } });
});
views.push(historyWindow);
const clashesWindow = createClashesWindow(document, { money: (v) => displayMoney(v) + ' ' + currencyLabel(), tell: (text) => alert(text) });
const syncWindow = createSyncWindow(document, { ask: (text) => confirm(text), tell: (text) => alert(text), openClashes: () => clashesWindow.open() });
document.getElementById('openSync').addEventListener('click', () => syncWindow.open());
views.push(clashesWindow, syncWindow);
// The one listener of the data's changes: it goes out to the sync folder,
// and each view redraws what it shows of it.
onDataChange((change) => {
  try {
    syncRun.changeMade(change);
  } catch (e) {
    console.error(e);
  }
  for (const view of views) {
    try {
      view.update(change);
    } catch (e) {
      console.error(e);
    }
  }
});
wireScanner({ edit, openNew: ({ sku }) => openProductModalWithSku(sku) });
settings.loadSettings();
loadPricing();
showThemeColour();
askPersistentStorage();
// Descriptions still waiting for their delayed save are written before the
// data go to another window; after that this window may not write them.
beforeHandOver(descriptionSaves.flushDescriptionSaves);
// Going on without a safety copy is the user's choice.
safetyCopies.askToGoOnWithoutCopy((failure) => confirm('نسخه ایمنی ساخته نشد: ' + errorText(failure) + '\nبدون نسخه ایمنی ادامه می‌دهید؟'));
startTabLock({
  activated,
  handingOver: showPassiveNotice,
  passive: showPassiveNotice,
  waiting: showWaitingNotice,
  othersChanged,
  openedElsewhere,
  holderGone,
});
