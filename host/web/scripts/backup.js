// Carrying the data out and back: the JSON data backup and its restore,
// clearing everything, and the full program backup (the page itself, zipped).

import { products } from './store.js';
import { nowIso } from './format.js';
import { DEFAULT_SETTINGS, SETTINGS_KEY, settingsFromText } from './settings.js';
import { CATEGORY_KEY, AD_TEXT_KEY, categories } from './storage.js';
import { backupText, backupFileName, parseCompleteBackup, backupRestoredProducts } from './backup-file.js';
import { checkRestoreEntries, checkRestoreCategories, restoreProblemText } from './restore-check.js';
import { makeZip } from './zip.js';
import { downloadBlob } from './download.js';
import { replaceWholeData } from './whole-data.js';
import { whileBusy } from './write-guard.js';
import { showReplacedData, AFTER_CLEARING } from './data-load.js';
import { takeSafetyCopy, offerUndo } from './safety-copies.js';
import { clearSafetyCopies } from './safety-copy-store.js';
import { noteBackupDownloaded, writeBeforeOperationBackup } from './auto-backup.js';
import { flushDescriptionSaves } from './list.js';
import { withPictures } from './pictures.js';
import { errorText } from './error-text.js';

const BACKUP_SOURCE_GUIDE = [
  'Tovrelin - نسخه 1.5.1',
  '',
  '1) فایل index.html را با Chrome یا Edge باز کنید.',
  '2) اطلاعات کالاها در مرورگر ذخیره می‌شود.',
  '3) برای انتقال اطلاعات، از دکمه پشتیبان اطلاعات استفاده کنید.',
  '4) فایل حاضر، پشتیبان کامل سورس برنامه است.',
].join('\n');

function backupDate() {
  return nowIso().slice(0, 10);
}

// The pictures stored apart go back into their records, as the file has them.
export async function exportBackup() {
  const createdAt = nowIso();
  const cats = categories();
  try {
    const whole = await withPictures(products);
    downloadBlob(backupText({ products: whole, categories: cats, createdAt }), backupFileName(createdAt),
      'application/json;charset=utf-8');
  } catch (e) {
    alert('خطا در تهیه پشتیبان اطلاعات: ' + errorText(e));
    return;
  }
  noteBackupDownloaded();
}

function cleanCategoryText(names) {
  return JSON.stringify([...new Set(names.map((c) => String(c).trim()).filter((c) => c !== ''))]);
}

// Restores a backup file's text: every entry is checked before anything is
// asked or stored; a safety copy of the current data comes first; products
// and categories (and, with `withSettings`, the file's store settings and ad
// text) are written as one replacement, and only then shown. `question`
// gives the confirmation for the number of entries. Resolves with true once
// restored; any failure is reported here, and none after the write.
export function restoreBackupText(text, { withSettings = false, question }) {
  return whileBusy(async () => {
    let copyId;
    let restored;
    try {
      const file = parseCompleteBackup(text);
      const checked = checkRestoreEntries(file.entries);
      const named = checkRestoreCategories(file.categories);
      const problem = checked.problem || named.problem;
      if (problem) throw new Error(restoreProblemText(problem));
      if (!confirm(question(file.entries.length))) return false;
      restored = backupRestoredProducts(checked.records);
      const local = {
        [CATEGORY_KEY]: cleanCategoryText(named.categories || restored.map((p) => p.category).filter((c) => c != null && c !== '')),
      };
      if (withSettings && file.settings) local[SETTINGS_KEY] = JSON.stringify(settingsFromText(JSON.stringify(file.settings)));
      if (withSettings && file.adText !== null) local[AD_TEXT_KEY] = file.adText;
      copyId = await takeSafetyCopy(withSettings ? 'auto-restore' : 'restore');
      await replaceWholeData({ products: restored, local });
    } catch (e) {
      alert('خطا در بازیابی: ' + errorText(e));
      return false;
    }
    showReplacedData(restored);
    alert('بازیابی با موفقیت انجام شد.');
    offerUndo(copyId);
    return true;
  });
}

export async function importBackup(ev) {
  const input = ev.target;
  const file = input.files && input.files[0];
  if (!file) return;
  try {
    let text;
    try {
      text = await file.text();
    } catch (e) {
      alert('خطا در بازیابی: ' + errorText(e));
      return;
    }
    await restoreBackupText(text, { question: (n) => 'تعداد ' + n + ' کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟' });
  } finally {
    input.value = '';
  }
}

// Clearing asks twice, as it always did. The folder backup (when one is set)
// keeps the data outside the browser; inside it nothing stays, the safety
// copies included, as the user asked for everything to go.
export function clearAllData() {
  if (!confirm('هشدار: کلیه کالاها، دسته‌بندی‌ها و تنظیمات برنامه پاک می‌شوند. آیا ادامه می‌دهید؟')) return Promise.resolve();
  if (!confirm('تأیید نهایی: این عملیات قابل بازگشت نیست مگر اینکه قبلاً پشتیبان گرفته باشید. مطمئن هستید؟')) return Promise.resolve();
  return whileBusy(async () => {
    try {
      await flushDescriptionSaves();
      await writeBeforeOperationBackup(null, 'clear');
      await replaceWholeData({
        products: [],
        local: { [CATEGORY_KEY]: '[]', [SETTINGS_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS }), [AD_TEXT_KEY]: '' },
        afterward: AFTER_CLEARING,
      });
    } catch (e) {
      alert('خطا در پاک کردن اطلاعات: ' + errorText(e));
      return;
    }
    showReplacedData([]);
    try {
      await clearSafetyCopies();
    } catch (e) {
      alert('خطا در پاک کردن نسخه‌های ایمنی: ' + errorText(e));
    }
    alert('کلیه اطلاعات برنامه پاک شد.');
  });
}

// The page as it stands (its own script redraws it when opened from disk),
// with a short guide.
export function exportSourceBackup() {
  try {
    const page = '<!doctype html>\n' + document.documentElement.outerHTML;
    const zip = makeZip(new Map([['index.html', page], ['راهنما.txt', BACKUP_SOURCE_GUIDE]]));
    downloadBlob(zip, 'Tovrelin-Full-Backup-' + backupDate() + '.zip');
  } catch (e) {
    alert('خطا در تهیه پشتیبان کامل برنامه: ' + errorText(e));
  }
}

export function wireBackup() {
  document.getElementById('exportBackup').addEventListener('click', exportBackup);
  document.getElementById('backupInput').addEventListener('change', importBackup);
  document.getElementById('exportSourceBackup').addEventListener('click', exportSourceBackup);
  document.getElementById('clearAll').addEventListener('click', clearAllData);
}
