// The data backup file: writing it, and reading its records back as a
// product list. Also the export package's own backup.

export const BACKUP_APP = 'tovrelin';
export const BACKUP_VERSION = '1.5.4';
export const BACKUP_BAD_FILE = 'ساختار فایل معتبر نیست';

export function backupText({ products, categories, createdAt }) {
  return JSON.stringify({
    app: BACKUP_APP,
    version: BACKUP_VERSION,
    createdAt,
    categories,
    products,
  }, null, 2);
}

export function backupFileName(createdAt) {
  return 'Tovrelin-Backup-' + createdAt.slice(0, 10) + '.json';
}

export function packageBackupText({ settings, categories, products, adText }) {
  return JSON.stringify({
    version: '1.5.4',
    settings,
    categories,
    products,
    adText,
  }, null, 2);
}

// A backup file's text as its entries and, when it names them, its
// categories; a file of another shape fails with BACKUP_BAD_FILE.
export function parseBackup(text) {
  const data = JSON.parse(text);
  const entries = Array.isArray(data) ? data : data && data.products;
  if (!Array.isArray(entries)) throw new Error(BACKUP_BAD_FILE);
  const categories = !Array.isArray(data) && Array.isArray(data.categories) ? data.categories : null;
  return { entries, categories };
}

// The file's records as the new product list: ids made numbers (or the
// 1-based file position), placeholders dropped, and a repeated id replaced by
// one past the largest so that no record overwrites another in the store.
export function backupRestoredProducts(entries) {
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
