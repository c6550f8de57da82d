// Carrying the data out and back: the JSON data backup and its restore,
// clearing everything, and the full program backup (the page itself, zipped).

import { products, setProducts } from './store.js';
import { nowIso } from './format.js';
import { DEFAULT_SETTINGS, setSettings, saveSettingsLocal } from './settings.js';
import { CATEGORY_KEY, AD_TEXT_KEY, categories, saveCategories, saveAll } from './storage.js';
import { backupText, backupFileName, parseBackup, backupRestoredProducts } from './backup-file.js';
import { makeZip } from './zip.js';
import { downloadBlob } from './download.js';
import { showThemeColour } from './chrome.js';
import { apply, fillCats, cancelAllDescriptionSaves } from './list.js';
import { releaseAllPictures, prepareThumbUrls } from './list-pictures.js';
import { withPictures, forgetAllPictures } from './pictures.js';
import { makeMissingThumbs } from './thumbnails.js';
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
    alert('خطا در تهیه پشتیبان اطلاعات: ' + (e && e.message));
  }
}

// Once the list is replaced for good, nothing of the old one may be written
// back: pending description saves go, and so do the thumbnails.
function backupDropPendingWrites() {
  cancelAllDescriptionSaves();
  releaseAllPictures();
  forgetAllPictures();
}

export async function importBackup(ev) {
  const input = ev.target;
  const file = input.files && input.files[0];
  if (!file) return;
  const previousProducts = products;
  const previousCategories = localStorage.getItem(CATEGORY_KEY);
  let replaced = false;
  try {
    const { entries, categories: fileCategories } = parseBackup(await file.text());
    if (!confirm('تعداد ' + entries.length + ' کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟')) return;
    const restored = backupRestoredProducts(entries);
    replaced = true;
    setProducts(restored);
    saveCategories(fileCategories || restored.map((p) => p.category).filter((c) => c != null && c !== ''));
    await saveAll(products);
    // Only now: after a failed write the old list comes back with its saves.
    backupDropPendingWrites();
    fillCats();
    apply();
    makeMissingThumbs().then(prepareThumbUrls);
    alert('بازیابی با موفقیت انجام شد.');
  } catch (e) {
    // The database kept its content: put memory and categories back in step with it.
    if (replaced) {
      setProducts(previousProducts);
      if (previousCategories === null) localStorage.removeItem(CATEGORY_KEY);
      else localStorage.setItem(CATEGORY_KEY, previousCategories);
      fillCats();
      apply();
    }
    alert('خطا در بازیابی: ' + errorText(e));
  } finally {
    input.value = '';
  }
}

export async function clearAllData() {
  if (!confirm('هشدار: کلیه کالاها، دسته‌بندی‌ها و تنظیمات برنامه پاک می‌شوند. آیا ادامه می‌دهید؟')) return;
  if (!confirm('تأیید نهایی: این عملیات قابل بازگشت نیست مگر اینکه قبلاً پشتیبان گرفته باشید. مطمئن هستید؟')) return;
  try {
    backupDropPendingWrites();
    setProducts([]);
    await saveAll(products);
    saveCategories([]);
    setSettings({ ...DEFAULT_SETTINGS });
    saveSettingsLocal();
    showThemeColour();
    document.getElementById('adText').value = '';
    localStorage.setItem(AD_TEXT_KEY, '');
    fillCats();
    apply();
    alert('کلیه اطلاعات برنامه پاک شد.');
  } catch (e) {
    alert('خطا در پاک کردن اطلاعات: ' + errorText(e));
  }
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
