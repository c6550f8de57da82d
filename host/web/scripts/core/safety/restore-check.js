// What a restore file must hold before anything of it is stored: every
// entry a record, its text fields text of a bounded length, its picture an
// image, its amounts readable, its other fields of bounded depth and size,
// its category list text, its store settings and ad text bounded too. The
// first entry that fails stops the restore with one message, before the
// confirmation and before any write: a record past these bounds stored once
// would be read, and choke the page, at every start.

import { toAsciiDigits } from '../text/text-fold.js';
import { RECORD_FIELDS, TEXT_FIELDS, AMOUNT_FIELDS, MAX_AMOUNT, fieldLimit, fieldLabel } from '../product/product-record.js';
import { AVAILABLE, UNAVAILABLE, CALL_FOR_PRICE } from '../product/product.js';
import { readStatus } from '../text/amount-text.js';
import { dataUrlPastBounds, PICTURE_BOUNDS } from '../pictures/picture-bounds.js';

export const RESTORE_TEXT_FIELDS = TEXT_FIELDS;
export const RESTORE_AMOUNT_FIELDS = AMOUNT_FIELDS;

// The longest text each field may hold: the record's own bounds, so that
// whatever the page stored it also restores.
export const RESTORE_TEXT_LIMITS = Object.fromEntries(TEXT_FIELDS.map((field) => [field, fieldLimit(field)]));
export const CATEGORY_NAME_LIMIT = 2000;
export const AD_TEXT_LIMIT = 100000;
export const SETTINGS_TEXT_LIMIT = 2000;
// Any other field: nested at most this deep, holding at most this many
// characters (a number or a key counts as its text).
export const EXTRA_DEPTH_LIMIT = 20;
export const EXTRA_SIZE_LIMIT = 100000;

const IMAGE_DATA_URL = /^data:image\/[\w.+-]+[;,]/i;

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

function amountKind(value) {
  if (value === undefined) return 'amount';
  return typeof value === 'number' && value > MAX_AMOUNT ? 'large' : null;
}

// Whether a value of a free field goes past the depth or size bound. Walked
// without recursion, and stopped at the bound, so that a file nested
// 100,000 deep or a huge field costs no more than the bound.
export function pastShapeBound(value, depthLimit = EXTRA_DEPTH_LIMIT, sizeLimit = EXTRA_SIZE_LIMIT) {
  // A plain value needs no walk (every start looks at each stored record).
  if (value === null || typeof value !== 'object') return (typeof value === 'string' ? value.length : String(value).length) > sizeLimit;
  const pending = [[value, 0]];
  let size = 0;
  while (pending.length) {
    const [v, depth] = pending.pop();
    if (v === null || typeof v !== 'object') {
      size += typeof v === 'string' ? v.length : String(v).length;
    } else {
      if (depth >= depthLimit) return true;
      for (const key of Object.keys(v)) {
        size += key.length + 1;
        pending.push([v[key], depth + 1]);
        if (size > sizeLimit) return true;
      }
    }
    if (size > sizeLimit) return true;
  }
  return false;
}

// A status word is read as the import reads it ("available", "ناموجود است",
// 1 or 0 become the two words the page compares with), and the stock mark
// follows it; an empty or absent one stays (it counts as unavailable).
// Returns { unknown } for a word that says neither.
function restoredStatus(record) {
  if (record.status == null || record.status === '' || record.status === AVAILABLE || record.status === UNAVAILABLE) return null;
  const read = readStatus(record.status);
  if (!read) return { unknown: record.status };
  record.status = read;
  if ('stock' in record) record.stock = read === AVAILABLE ? 1 : 0;
  return null;
}

// A text field's bound: its length, and a picture must be an image.
function textKind(field, value) {
  if (typeof value !== 'string') return null;
  if (value.length > RESTORE_TEXT_LIMITS[field]) return 'long';
  if (field === 'imageData' && value !== '' && !IMAGE_DATA_URL.test(value)) return 'picture';
  // Stored, it would be decoded whole for the list's thumbnail.
  if (field === 'imageData' && value !== '' && dataUrlPastBounds(value)) return 'picture-size';
  return null;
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
        const bound = textKind(field, value);
        if (bound) return { problem: { position: i + 1, field, kind: bound } };
        record[field] = value;
      }
      const status = restoredStatus(record);
      if (status) return { problem: { position: i + 1, field: 'status', kind: 'status', value: status.unknown } };
      for (const field of RESTORE_AMOUNT_FIELDS) {
        if (!(field in record)) continue;
        const value = restoredAmount(record[field]);
        const kind = amountKind(value);
        if (kind) return { problem: { position: i + 1, field, kind } };
        record[field] = value;
      }
    }
    for (const key of Object.keys(record)) {
      if (RESTORE_TEXT_FIELDS.includes(key) || RESTORE_AMOUNT_FIELDS.includes(key)) continue;
      if (pastShapeBound(record[key])) return { problem: { position: i + 1, field: key, kind: 'shape' } };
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
    if (name != null && name.length > CATEGORY_NAME_LIMIT) return { problem: { position: i + 1, field: 'categories', kind: 'category-long' } };
    if (name != null) names.push(name);
  }
  return { categories: names };
}

// The file's store settings (null: none) and ad text (null: none), or the
// first problem: { position: null, field, kind } (field 'adText' for the
// ad text).
export function checkRestoreShop(settings, adText) {
  if (adText != null && adText.length > AD_TEXT_LIMIT) return { problem: { position: null, field: 'adText', kind: 'long' } };
  if (settings == null) return {};
  for (const key of Object.keys(settings)) {
    const value = settings[key];
    if (key === 'logoData' && typeof value === 'string') {
      if (value.length > RESTORE_TEXT_LIMITS.imageData) return { problem: { position: null, field: key, kind: 'long' } };
      if (value !== '' && !IMAGE_DATA_URL.test(value)) return { problem: { position: null, field: key, kind: 'picture' } };
    } else if (typeof value === 'string') {
      if (value.length > SETTINGS_TEXT_LIMIT) return { problem: { position: null, field: key, kind: 'long' } };
    } else if (pastShapeBound(value)) {
      return { problem: { position: null, field: key, kind: 'shape' } };
    }
  }
  return {};
}

const PROBLEM_WORDS = {
  text: 'متن نیست',
  amount: 'عدد معتبر نیست',
  long: 'بیش از حد بلند است',
  large: 'بیش از بیشترین مبلغ است',
  picture: 'عکس معتبر نیست',
  'picture-size': `عکسی بزرگ‌تر از آن است که مرورگر بتواند باز کند (بیش از ${PICTURE_BOUNDS.maxPixels / 1e6} میلیون پیکسل یا ${PICTURE_BOUNDS.maxSide} پیکسل در یک ضلع)`,
  shape: 'بیش از حد تو در تو یا بزرگ است',
};

const UNCHANGED = ' هیچ تغییری انجام نشد.';

// A record's fields by the names the editor gives them; the file's own key
// follows in brackets, so the entry can be found in the file.
function fieldText(field) {
  return RECORD_FIELDS[field] && RECORD_FIELDS[field].label ? `«${fieldLabel(field)}» (${field})` : `«${field}»`;
}

const SHOWN_WORD_LIMIT = 40;

function statusProblem(value) {
  const word = value.length > SHOWN_WORD_LIMIT ? value.slice(0, SHOWN_WORD_LIMIT) + '…' : value;
  return `«${word}» است که وضعیت شناخته‌شده‌ای نیست؛ وضعیت باید «${AVAILABLE}»، «${UNAVAILABLE}» یا «${CALL_FOR_PRICE}» باشد`;
}

export function restoreProblemText({ position, field, kind, value }) {
  if (kind === 'category') return 'دسته‌بندی شماره ' + position + ' فایل متن نیست.' + UNCHANGED;
  if (kind === 'category-long') return 'دسته‌بندی شماره ' + position + ' فایل بیش از حد بلند است.' + UNCHANGED;
  if (field === 'adText') return 'متن تبلیغ فایل ' + PROBLEM_WORDS[kind] + '.' + UNCHANGED;
  const where = position === null ? 'تنظیمات فروشگاه در فایل' : 'کالای شماره ' + position + ' فایل';
  if (kind === 'record') return where + ' یک رکورد کالا نیست.' + UNCHANGED;
  if (kind === 'status') return where + '، فیلد ' + fieldText(field) + ' ' + statusProblem(value) + '.' + UNCHANGED;
  return where + '، فیلد ' + (position === null ? `«${field}»` : fieldText(field)) + ' ' + PROBLEM_WORDS[kind] + '.' + UNCHANGED;
}

// A stored record as the page may hold it in memory: text fields cut to
// their bound and free fields past theirs left out; the record itself when
// nothing is past a bound. For records stored before these bounds held.
export function recordWithinBounds(record) {
  let cut = null;
  for (const key of Object.keys(record)) {
    const value = record[key];
    const limit = RESTORE_TEXT_LIMITS[key];
    if (limit !== undefined && typeof value === 'string') {
      if (value.length <= limit || key === 'imageData') continue;
      cut = cut || { ...record };
      cut[key] = value.slice(0, limit);
    } else if (limit === undefined && !RESTORE_AMOUNT_FIELDS.includes(key) && pastShapeBound(value)) {
      cut = cut || { ...record };
      delete cut[key];
    }
  }
  return cut || record;
}
