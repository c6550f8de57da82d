// What a restore file must hold before anything of it is stored: every
// entry a record, its text fields text, its amounts readable, its category
// list text. The first entry that fails stops the restore with one message,
// before the confirmation and before any write.

import { toAsciiDigits } from './text-fold.js';

export const RESTORE_TEXT_FIELDS = ['name', 'sku', 'description', 'category', 'status', 'url', 'imageName', 'imageData'];
export const RESTORE_AMOUNT_FIELDS = ['price', 'discountPrice', 'purchasePrice', 'wholesalePrice', 'consumerPrice', 'previousPrice'];

// An amount written as text ("1200", "۱۲۰۰"): plain digits with an optional fraction.
const AMOUNT_TEXT = /^\d+(?:\.\d+)?$/;

function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// A text field's value as stored: text stays, a number becomes its text,
// null (absent) stays; anything else cannot be restored (undefined).
function restoredText(v) {
  if (v == null || typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return undefined;
}

// An amount as stored: a finite number of 0 or more, its text in any digits
// read as that number; null and the empty text stay (they read as none).
function restoredAmount(v) {
  if (v == null || v === '') return v;
  if (typeof v === 'number') return Number.isFinite(v) && v >= 0 ? v : undefined;
  if (typeof v === 'string') {
    const digits = toAsciiDigits(v).trim();
    return AMOUNT_TEXT.test(digits) ? Number(digits) : undefined;
  }
  return undefined;
}

// The entries as plain records ready for the id rules, or the first problem:
// { position (1-based), field (null for the entry itself), kind }.
// Keys that would reach an object's prototype are left out.
export function checkRestoreEntries(entries) {
  const records = [];
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    if (!isRecord(entry)) return { problem: { position: i + 1, field: null, kind: 'record' } };
    const record = {};
    for (const key of Object.keys(entry)) {
      if (key !== '__proto__') record[key] = entry[key];
    }
    if (!entry._placeholder) {
      for (const field of RESTORE_TEXT_FIELDS) {
        if (!(field in record)) continue;
        const value = restoredText(record[field]);
        if (value === undefined) return { problem: { position: i + 1, field, kind: 'text' } };
        record[field] = value;
      }
      for (const field of RESTORE_AMOUNT_FIELDS) {
        if (!(field in record)) continue;
        const value = restoredAmount(record[field]);
        if (value === undefined) return { problem: { position: i + 1, field, kind: 'amount' } };
        record[field] = value;
      }
    }
    records.push(record);
  }
  return { records };
}

// The file's category list: names must be text (numbers become text).
export function checkRestoreCategories(categories) {
  if (categories == null) return { categories };
  const names = [];
  for (let i = 0; i < categories.length; i++) {
    const name = restoredText(categories[i]);
    if (name === undefined) return { problem: { position: i + 1, field: 'categories', kind: 'category' } };
    if (name != null) names.push(name);
  }
  return { categories: names };
}

export function restoreProblemText({ position, field, kind }) {
  if (kind === 'category') return 'دسته‌بندی شماره ' + position + ' فایل متن نیست. هیچ تغییری انجام نشد.';
  const where = 'کالای شماره ' + position + ' فایل';
  if (kind === 'record') return where + ' یک رکورد کالا نیست. هیچ تغییری انجام نشد.';
  const what = kind === 'text' ? 'متن نیست' : 'عدد معتبر نیست';
  return where + '، فیلد «' + field + '» ' + what + '. هیچ تغییری انجام نشد.';
}
