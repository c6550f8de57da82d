// The data backup file: writing it, and reading its records back as a
// product list. Also the export package's own backup, and the complete
// backup written to the automatic-backup folder.

import { toAsciiDigits } from '../text/text-fold.js';
import { VERSION } from '../app/version.js';

export const BACKUP_APP = 'tovrelin';
export const BACKUP_VERSION = VERSION;
export const BACKUP_BAD_FILE = 'ساختار فایل معتبر نیست';

// The five keys a restore has always read come first, in their order; the
// store settings and the ad text follow, so that a restore into a cleared
// page gives the whole shop back.
export function backupMembers({ categories, createdAt, settings, adText }) {
  return {
    head: [['app', BACKUP_APP], ['version', BACKUP_VERSION], ['createdAt', createdAt], ['categories', categories]],
    tail: [['settings', settings], ['adText', adText]],
  };
}

export function backupText({ products, categories, createdAt, settings, adText }) {
  return JSON.stringify({
    app: BACKUP_APP,
    version: BACKUP_VERSION,
    createdAt,
    categories,
    products,
    settings,
    adText,
  }, null, 2);
}

export function backupFileName(createdAt) {
  return 'Tovrelin-Backup-' + createdAt.slice(0, 10) + '.json';
}

export function packageBackupText({ settings, categories, products, adText }) {
  return JSON.stringify({
    version: BACKUP_VERSION,
    settings,
    categories,
    products,
    adText,
  }, null, 2);
}

// A backup file's text as its entries and, when it names them, its
// categories; a file of another shape fails with BACKUP_BAD_FILE.
export function parseBackup(text) {
  return backupParts(JSON.parse(text));
}

function backupParts(data) {
  const entries = Array.isArray(data) ? data : data && data.products;
  if (!Array.isArray(entries)) throw new Error(BACKUP_BAD_FILE);
  const categories = !Array.isArray(data) && Array.isArray(data.categories) ? data.categories : null;
  return { entries, categories };
}

// The complete backup of the automatic-backup folder: the data backup's keys
// (so that a plain restore reads it too), then the store settings and the
// ad text. The product count, and for a file written just before an
// operation its reason, come before the products, so that the file's first
// bytes tell what it holds.
export function completeBackupMembers({ products, categories, createdAt, reason, settings, adText }) {
  const head = [['app', BACKUP_APP], ['version', BACKUP_VERSION], ['createdAt', createdAt]];
  if (reason) head.push(['reason', reason]);
  head.push(['productCount', products.length], ['categories', categories]);
  return { head, tail: [['settings', settings], ['adText', adText]] };
}

export function completeBackupText({ products, categories, createdAt, reason, settings, adText }) {
  const data = { app: BACKUP_APP, version: BACKUP_VERSION, createdAt };
  if (reason) data.reason = reason;
  data.productCount = products.length;
  Object.assign(data, { categories, products, settings, adText });
  return JSON.stringify(data, null, 2);
}

// A complete backup's parts; settings and ad text are null when the file
// has none (a plain data backup) or they are of the wrong kind.
export function parseCompleteBackup(text) {
  return completeBackupParts(JSON.parse(text));
}

// The same from the parsed value (or the keys backup-reader.js kept of it).
export function completeBackupParts(data) {
  const parts = backupParts(data);
  const settings = data && !Array.isArray(data) && data.settings;
  const adText = data && !Array.isArray(data) ? data.adText : null;
  return {
    ...parts,
    settings: settings && typeof settings === 'object' && !Array.isArray(settings) ? settings : null,
    adText: typeof adText === 'string' ? adText : null,
  };
}

// What a complete backup's first bytes say: { createdAt, productCount,
// reason }, each null when the head does not carry it.
export function completeBackupHead(text) {
  const end = text.indexOf('"categories"');
  const head = end < 0 ? text : text.slice(0, end);
  const created = /"createdAt":\s*"([^"\\]*)"/.exec(head);
  const count = /"productCount":\s*(\d+)/.exec(head);
  const reason = /"reason":\s*"([^"\\]*)"/.exec(head);
  return {
    createdAt: created ? created[1] : null,
    productCount: count ? Number(count[1]) : null,
    reason: reason ? reason[1] : null,
  };
}

// Ids a restore keeps: whole numbers from 1 up to a bound that leaves room
// for the ids of products added later (one past the largest, which must
// stay a safe number).
export const RESTORE_MAX_ID = 2 ** 50;

// An entry's id as restored: a kept number, its 1-based file position when
// it has none (missing, empty, 0 or not a number), or null for a fresh id
// (negative, fractional, too large, infinite, or not a number or text).
function restoredId(id, position) {
  if (id != null && typeof id !== 'number' && typeof id !== 'string') return null;
  const n = typeof id === 'string' ? Number(toAsciiDigits(id)) : Number(id);
  if (n === 0 || Number.isNaN(n)) return position;
  return Number.isInteger(n) && n >= 1 && n <= RESTORE_MAX_ID ? n : null;
}

// The file's records (checked by restore-check.js) as the new product list:
// ids settled as above, placeholders dropped, and a fresh or repeated id
// replaced by one past the largest so that no record overwrites another in
// the store.
export function backupRestoredProducts(entries) {
  const list = entries.map((entry, i) => {
    const copy = Object.assign({}, entry);
    copy.id = restoredId(copy.id, i + 1);
    return copy;
  }).filter((p) => !p._placeholder);
  let largest = list.reduce((max, p) => (p.id !== null && p.id > max ? p.id : max), 0);
  const seen = new Set();
  for (const p of list) {
    if (p.id === null || seen.has(p.id)) p.id = ++largest;
    seen.add(p.id);
  }
  return list;
}
