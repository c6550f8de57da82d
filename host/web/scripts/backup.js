// Carrying the data out and back: the JSON data backup and its restore,
// clearing everything, and the full program backup (the page itself, zipped).

const BACKUP_APP = 'tovrelin';
const BACKUP_VERSION = '1.5.4';
const BACKUP_BAD_FILE = 'ساختار فایل معتبر نیست';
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

function exportBackup() {
  const backup = {
    app: BACKUP_APP,
    version: BACKUP_VERSION,
    createdAt: nowIso(),
    categories: categories(),
    products,
  };
  downloadBlob(JSON.stringify(backup, null, 2), 'Tovrelin-Backup-' + backup.createdAt.slice(0, 10) + '.json',
    'application/json;charset=utf-8');
}

// Once the list is replaced for good, nothing of the old one may be written
// back: pending description saves go, and so do the thumbnails' object URLs.
function backupDropPendingWrites() {
  cancelAllDescriptionSaves();
  if (typeof releaseAllPictures === 'function') releaseAllPictures();
}

// The file's records as the new product list: ids made numbers (or the
// 1-based file position), placeholders dropped, and a repeated id replaced by
// one past the largest so that no record overwrites another in the store.
function backupRestoredProducts(entries) {
  const list = entries.map((entry, i) => {
    const copy = Object.assign({}, entry);
    const id = Number(copy.id);
    copy.id = id === 0 || Number.isNaN(id) ? i + 1 : id;
    return copy;
  }).filter((p) => !p._placeholder);
  let largest = list.reduce((max, p) => (p.id > max ? p.id : max), 0);
  const seen = new Set();
  for (const p of list) {
    if (seen.has(p.id)) p.id = ++largest;
    seen.add(p.id);
  }
  return list;
}

async function importBackup(ev) {
  const input = ev.target;
  const file = input.files && input.files[0];
  if (!file) return;
  const previousProducts = products;
  const previousCategories = localStorage.getItem(CATEGORY_KEY);
  let replaced = false;
  try {
    const data = JSON.parse(await file.text());
    const entries = Array.isArray(data) ? data : data && data.products;
    if (!Array.isArray(entries)) throw new Error(BACKUP_BAD_FILE);
    if (!confirm('تعداد ' + entries.length + ' کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟')) return;
    const restored = backupRestoredProducts(entries);
    replaced = true;
    products = restored;
    saveCategories(!Array.isArray(data) && Array.isArray(data.categories)
      ? data.categories
      : restored.map((p) => p.category).filter((c) => c != null && c !== ''));
    await saveAll(products);
    // Only now: after a failed write the old list comes back with its saves.
    backupDropPendingWrites();
    fillCats();
    apply();
    alert('بازیابی با موفقیت انجام شد.');
  } catch (e) {
    // The database kept its content: put memory and categories back in step with it.
    if (replaced) {
      products = previousProducts;
      if (previousCategories === null) localStorage.removeItem(CATEGORY_KEY);
      else localStorage.setItem(CATEGORY_KEY, previousCategories);
      fillCats();
      apply();
    }
    alert('خطا در بازیابی: ' + e.message);
  } finally {
    input.value = '';
  }
}

async function clearAllData() {
  if (!confirm('هشدار: کلیه کالاها، دسته‌بندی‌ها و تنظیمات برنامه پاک می‌شوند. آیا ادامه می‌دهید؟')) return;
  if (!confirm('تأیید نهایی: این عملیات قابل بازگشت نیست مگر اینکه قبلاً پشتیبان گرفته باشید. مطمئن هستید؟')) return;
  try {
    backupDropPendingWrites();
    products = [];
    await saveAll(products);
    saveCategories([]);
    appSettings = { ...DEFAULT_SETTINGS };
    saveSettingsLocal();
    document.getElementById('adText').value = '';
    localStorage.setItem(AD_TEXT_KEY, '');
    fillCats();
    apply();
    alert('کلیه اطلاعات برنامه پاک شد.');
  } catch (e) {
    alert('خطا در پاک کردن اطلاعات: ' + e.message);
  }
}

// The page as it stands (its own script redraws it when opened from disk),
// with a short guide.
function exportSourceBackup() {
  try {
    const page = '<!doctype html>\n' + document.documentElement.outerHTML;
    const zip = makeZip(new Map([['index.html', page], ['راهنما.txt', BACKUP_SOURCE_GUIDE]]));
    downloadBlob(zip, 'Tovrelin-Full-Backup-' + backupDate() + '.zip');
  } catch (e) {
    alert('خطا در تهیه پشتیبان کامل برنامه: ' + e.message);
  }
}
