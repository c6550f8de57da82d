// Carrying the data out and back: the JSON data backup and its restore,
// clearing everything, and the full program backup (the page itself, zipped).

import { products } from '../../data/store.js';
import { nowIso } from '../../core/text/format.js';
import { categories } from '../../data/categories.js';
import { backupMembers, backupFileName, backupRestoredProducts } from '../../core/safety/backup-file.js';
import { checkRestoreEntries, checkRestoreCategories, checkRestoreShop, restoreProblemText } from '../../core/safety/restore-check.js';
import { makeDeflatedZip, makeZipOfParts } from '../../core/outputs/zip.js';
import { backupBlob, backupPiecesWithPictures, textEntry } from '../../data/backup-write.js';
import { readBackupFile } from './backup-read.js';
import { downloadBlob } from '../app/download.js';
import { whileBusy } from '../../data/write-guard.js';
import { restoreAll, clearAll } from '../../data/replace-all.js';
import { offerUndo } from './undo-offer.js';
import { noteBackupDownloaded } from '../../data/auto-backup.js';
import { errorText } from '../../core/text/error-text.js';
import { appSettings } from '../../data/settings.js';
import { adText } from '../../data/ad-text.js';
import { fmt } from '../../core/text/format.js';
import { VERSION } from '../../core/app/version.js';
import { allChangeSets } from '../../data/change-log.js';
import { showOutputStatus } from '../outputs/output-status.js';

export const SETTINGS_TOO_QUESTION = 'تنظیمات فروشگاه و متن تبلیغ هم از این فایل بازگردانده شود؟';

const BACKUP_SOURCE_GUIDE = [
  'Tovrelin - نسخه ' + VERSION,
  '',
  '1) فایل index.html را با Chrome یا Edge باز کنید.',
  '2) اطلاعات کالاها در مرورگر ذخیره می‌شود.',
  '3) برای انتقال اطلاعات، از دکمه پشتیبان اطلاعات استفاده کنید.',
  '4) فایل حاضر، پشتیبان کامل سورس برنامه است.',
  '5) فایل JSON کنار این راهنما، پشتیبان اطلاعات فروشگاه است (کالاها با عکس، دسته‌بندی‌ها، تنظیمات فروشگاه و متن تبلیغ).',
  '   برای بازگرداندن آن، در برنامه دکمه «بازیابی اطلاعات» را بزنید و همین فایل JSON را انتخاب کنید.',
  '6) فایل Tovrelin-History، تاریخچه تغییرات فروشگاه است: هر تغییر با زمان، نام رایانه و مقدار پیش و پس از آن.',
].join('\n');

// The shop's history as the full backup carries it: every change set kept.
async function historyEntry(createdAt) {
  const changeSets = await allChangeSets();
  return { name: 'Tovrelin-History-' + createdAt.slice(0, 10) + '.json', text: JSON.stringify({ app: 'tovrelin', version: VERSION, createdAt, changeSets }, null, 2) };
}

function backupDate() {
  return nowIso().slice(0, 10);
}

const BACKUP_TYPE = 'application/json;charset=utf-8';
// Up to this size the full backup's data backup is read back and compressed
// with the rest; past it, it goes in stored (the page cannot hold it whole).
const COMPRESSED_BACKUP_LIMIT = 128 * 1024 * 1024;

// The data backup file's name and Blob ({ blob, crc, size }: with `withCrc`,
// as a stored zip entry needs them), the pictures stored apart back in
// their records, as the file has them. The list is taken as it is now.
async function dataBackup(withCrc = false) {
  const createdAt = nowIso();
  const members = backupMembers({ categories: categories(), createdAt, settings: appSettings, adText: adText() });
  const made = await backupBlob(backupPiecesWithPictures(members, products.slice()), { type: BACKUP_TYPE, withCrc });
  return { name: backupFileName(createdAt), ...made };
}

export async function exportBackup() {
  try {
    const { name, blob } = await dataBackup();
    downloadBlob(blob, name, BACKUP_TYPE);
  } catch (e) {
    alert('خطا در تهیه پشتیبان اطلاعات: ' + errorText(e));
    return;
  }
  noteBackupDownloaded();
}

// The restored pictures' copies for the outputs, as they are stored: the
// line beside the output buttons follows them, a line per percent.
// Its `end` clears the line once the restore is over.
function restoreProgress() {
  let shown = -1;
  const progress = (done, total) => {
    // A file without pictures has none to follow (and 0 of 0 is no percent).
    if (!(total > 0)) return;
    const percent = Math.floor((done / total) * 100);
    if (percent === shown) return;
    shown = percent;
    showOutputStatus(`بازیابی: آماده‌سازی عکس‌ها ${fmt(done)} از ${fmt(total)}`);
  };
  progress.end = () => {
    if (shown >= 0) showOutputStatus('');
  };
  return progress;
}

// Restores a backup file (a File or Blob, read piece by piece): every entry is checked before anything is
// asked or stored; a safety copy of the current data comes first; products
// and categories (and, with `withSettings`, the file's store settings and ad
// text) are written as one replacement, and only then shown. `question`
// gives the confirmation for the number of entries. withSettings 'ask': a
// file that carries settings or ad text asks once whether they come back too.
// Resolves with true once restored; any failure is reported here, and none
// after the write.
export function restoreBackupFile(source, { withSettings = false, reason = 'restore', question }) {
  return whileBusy(async () => {
    let copyId;
    const progress = restoreProgress();
    try {
      const file = await readBackupFile(source);
      const checked = checkRestoreEntries(file.entries);
      const named = checkRestoreCategories(file.categories);
      const shop = checkRestoreShop(file.settings, file.adText);
      const problem = checked.problem || named.problem || shop.problem;
      if (problem) throw new Error(restoreProblemText(problem));
      if (!confirm(question(file.entries.length))) return false;
      const carriesShop = file.settings !== null || file.adText !== null;
      const settingsToo = withSettings === 'ask' ? carriesShop && confirm(SETTINGS_TOO_QUESTION) : withSettings;
      const restored = { ...file, products: backupRestoredProducts(checked.records), categories: named.categories };
      copyId = await restoreAll(restored, { withSettings: settingsToo, reason, onProgress: progress });
    } catch (e) {
      alert('خطا در بازیابی: ' + errorText(e));
      return false;
    } finally {
      progress.end();
    }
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
    await restoreBackupFile(file, { withSettings: 'ask', question: (n) => 'تعداد ' + n + ' کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟' });
  } finally {
    input.value = '';
  }
}

// Clearing asks twice. One safety copy of everything is taken first and
// stays (the older ones go), so a clearing can still be undone from the
// window «نسخه‌های ایمنی»; that window can also remove it.
export const CLEAR_FINAL_QUESTION = 'تأیید نهایی: کلیه اطلاعات پاک می‌شود. فقط یک نسخه ایمنی از اطلاعات فعلی در همین مرورگر می‌ماند که از پنجره «نسخه‌های ایمنی» می‌توانید آن را بازگردانید یا حذف کنید. مطمئن هستید؟';

export function clearAllData() {
  if (!confirm('هشدار: کلیه کالاها، دسته‌بندی‌ها و تنظیمات برنامه پاک می‌شوند. آیا ادامه می‌دهید؟')) return Promise.resolve();
  if (!confirm(CLEAR_FINAL_QUESTION)) return Promise.resolve();
  return whileBusy(async () => {
    let copyId = 0;
    try {
      copyId = await clearAll();
    } catch (e) {
      if (!e.copiesFailed) {
        alert('خطا در پاک کردن اطلاعات: ' + errorText(e));
        return;
      }
      alert('خطا در حذف نسخه‌های ایمنی قدیمی‌تر: ' + errorText(e));
    }
    alert('کلیه اطلاعات برنامه پاک شد.');
    offerUndo(copyId);
  });
}

// The page as it stands (its own script redraws it when opened from disk),
// the data backup file beside it, and a short guide.
export async function exportSourceBackup() {
  try {
    const now = new Date();
    const page = '<!doctype html>\n' + document.documentElement.outerHTML;
    const data = await dataBackup(true);
    const history = await historyEntry(nowIso());
    // Compressed (the page is mostly script and text) and dated, as it is
    // sent through messengers and kept for later; a data backup larger
    // than the page may hold at once goes in stored, as it was written.
    const zip = data.size <= COMPRESSED_BACKUP_LIMIT
      ? await makeDeflatedZip(new Map([['index.html', page], ['راهنما.txt', BACKUP_SOURCE_GUIDE], [data.name, new Uint8Array(await data.blob.arrayBuffer())],
        [history.name, history.text]]), { date: now })
      : makeZipOfParts([['index.html', textEntry(page)], ['راهنما.txt', textEntry(BACKUP_SOURCE_GUIDE)], [data.name, data], [history.name, textEntry(history.text)]]
        .map(([name, entry]) => ({ name, data: entry.blob, crc: entry.crc, size: entry.size })), { date: now });
    downloadBlob(zip, 'Tovrelin-Full-Backup-' + backupDate() + '.zip');
  } catch (e) {
    alert('خطا در تهیه پشتیبان کامل برنامه: ' + errorText(e));
    return;
  }
  noteBackupDownloaded();
}

export function wireBackup() {
  document.getElementById('exportBackup').addEventListener('click', exportBackup);
  document.getElementById('backupInput').addEventListener('change', importBackup);
  document.getElementById('exportSourceBackup').addEventListener('click', exportSourceBackup);
  document.getElementById('clearAll').addEventListener('click', clearAllData);
}
