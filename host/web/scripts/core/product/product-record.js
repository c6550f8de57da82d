// The product record, declared once: every field, its kind, its default and
// its bounds. Every entrance (the editor, the list's description box, the
// import, the restore, the safety copies, the start-up) makes records with
// newRecord and holds them to the bounds with recordProblems / cutRecord, so
// that what one entrance stores every other accepts, and a backup the page
// writes is always one its own restore takes.

import { PRICE_FIELDS, PRICE_LABELS, AVAILABLE, stockOf } from './product.js';
import { fmt } from '../text/format.js';

// The largest amount a price may hold, in rial: far above any real price,
// and exact in a double.
export const MAX_AMOUNT = 999999999999999;

// kind: 'key' (the stable random key), 'id' (the numeric id files rely on),
// 'text' (with its longest length), 'amount' (whole rial, 0 … MAX_AMOUNT),
// 'picture' (a data URL image, or the stored mark), or 'derived' (kept by
// the page itself: stock follows the status, the price history follows the
// prices). default: what the field reads as while it is absent. label: the
// name the editor gives the field. The order is the order a new record's
// fields are written in (a backup keeps it).
export const RECORD_FIELDS = Object.freeze({
  id: { kind: 'id' },
  imageName: { kind: 'text', default: '', limit: 2000, label: 'نام عکس' },
  imageData: { kind: 'picture', default: '', limit: 10 * 1024 * 1024, label: 'عکس' },
  sku: { kind: 'text', default: '', limit: 2000, label: 'کد SKU' },
  barcode: { kind: 'text', default: '', limit: 2000, label: 'بارکد' },
  name: { kind: 'text', default: '', limit: 2000, label: 'نام کالا' },
  description: { kind: 'text', default: '', limit: 100000, label: 'توضیحات' },
  category: { kind: 'text', default: '', limit: 2000, label: 'دسته‌بندی' },
  ...Object.fromEntries(PRICE_FIELDS.map((field) => [field, { kind: 'amount', default: 0, label: PRICE_LABELS[field] }])),
  status: { kind: 'text', default: AVAILABLE, limit: 2000, label: 'وضعیت' },
  stock: { kind: 'derived', default: 1 },
  url: { kind: 'text', default: '', limit: 10000, label: 'لینک' },
  previousPrice: { kind: 'amount', default: 0, label: 'قیمت قبلی' },
  updatedAt: { kind: 'derived', default: '' },
  isNew: { kind: 'derived', default: false },
  priceHistory: { kind: 'derived', default: null },
  key: { kind: 'key', default: '' },
  // The buying cost in a currency of core/pricing/currencies.js, as exact
  // decimal text ("12.5"); a product without one is priced from its rial
  // purchase price.
  cost: { kind: 'text', default: '', limit: 40, label: 'قیمت خرید ارزی' },
  costCurrency: { kind: 'text', default: '', limit: 8, label: 'ارز قیمت خرید' },
});

export const TEXT_FIELDS = Object.freeze(Object.keys(RECORD_FIELDS).filter((f) => ['text', 'picture'].includes(RECORD_FIELDS[f].kind)));
export const AMOUNT_FIELDS = Object.freeze(Object.keys(RECORD_FIELDS).filter((f) => RECORD_FIELDS[f].kind === 'amount'));

// The fields a change is recorded for: what the user typed or chose; the
// page's own bookkeeping (stock, the time stamps, the history) follows them.
export const TRACKED_FIELDS = Object.freeze(Object.keys(RECORD_FIELDS).filter((f) => !['key', 'id', 'derived'].includes(RECORD_FIELDS[f].kind) && f !== 'previousPrice'));

// What a field reads as: its value, or its default while it is absent.
export function fieldValue(field, value) {
  if (value !== undefined && value !== null) return value;
  const declared = RECORD_FIELDS[field];
  return declared && declared.default !== undefined ? declared.default : value;
}

export function fieldLimit(field) {
  const declared = RECORD_FIELDS[field];
  return declared && declared.limit !== undefined ? declared.limit : null;
}

export function fieldLabel(field) {
  const declared = RECORD_FIELDS[field];
  return declared && declared.label ? declared.label : field;
}

/**
 * A new record: its id, no picture, and `values`. Every other field stays
 * absent until an entrance sets it (and reads as its default meanwhile), so
 * a record holds only what was given; its key is given when it is first
 * stored (data/product-changes.js), and it comes last.
 */
export function newRecord(values, { id }) {
  const record = { id, imageName: '', imageData: '', ...values };
  if ('status' in values) record.stock = stockOf(values.status);
  return record;
}

function textLength(value) {
  return typeof value === 'string' ? value.length : 0;
}

/**
 * What of `record` is past its bounds: [{ field, kind, length, limit }],
 * kind 'long' (a text past its length; the picture past its size) or
 * 'large' (an amount past MAX_AMOUNT). Empty when it is within them.
 */
export function recordProblems(record) {
  const problems = [];
  for (const [field, declared] of Object.entries(RECORD_FIELDS)) {
    const value = record[field];
    if (declared.limit !== undefined && textLength(value) > declared.limit) {
      problems.push({ field, kind: 'long', length: value.length, limit: declared.limit });
    } else if (declared.kind === 'amount' && typeof value === 'number' && value > MAX_AMOUNT) {
      problems.push({ field, kind: 'large', length: value, limit: MAX_AMOUNT });
    }
  }
  return problems;
}

const BOUNDED_TEXTS = Object.entries(RECORD_FIELDS).filter(([, declared]) => declared.limit !== undefined).map(([field, declared]) => [field, declared.limit]);

// Whether anything of `record` is past its bounds: the quick look start-up
// takes at every record (recordProblems says what).
export function pastBounds(record) {
  for (const [field, limit] of BOUNDED_TEXTS) {
    const value = record[field];
    if (typeof value === 'string' && value.length > limit) return true;
  }
  for (const field of AMOUNT_FIELDS) {
    const value = record[field];
    if (typeof value === 'number' && value > MAX_AMOUNT) return true;
  }
  return false;
}

// Cutting in the middle of a surrogate pair would leave half a character.
function cutText(text, limit) {
  const end = /[\uD800-\uDBFF]/.test(text[limit - 1]) ? limit - 1 : limit;
  return text.slice(0, end);
}

/**
 * The record held to its bounds: texts past their length cut, amounts
 * past the largest set to it. A picture past its size cannot be cut and is
 * left to the caller (recordProblems names it). Returns { record, cuts }:
 * the record itself and no cuts when nothing is past a bound.
 */
export function cutRecord(record) {
  const problems = recordProblems(record).filter((p) => p.field !== 'imageData');
  if (!problems.length) return { record, cuts: [] };
  const cut = { ...record };
  for (const { field, kind, limit } of problems) {
    cut[field] = kind === 'long' ? cutText(record[field], limit) : MAX_AMOUNT;
  }
  return { record: cut, cuts: problems };
}

// One problem in the words a user reads: which field, and by how much.
export function boundProblemText({ field, kind, length, limit }) {
  const name = '«' + fieldLabel(field) + '»';
  if (kind === 'large') return name + ' بیش از بیشترین مبلغ (' + fmt(limit) + ' ریال) است';
  if (field === 'imageData') return name + ' بزرگ‌تر از ' + fmt(Math.round(limit / 1024 / 1024)) + ' مگابایت است';
  return name + ' ' + fmt(length - limit) + ' نویسه بلندتر از حد مجاز (' + fmt(limit) + ' نویسه) است';
}

export function boundProblemsText(problems) {
  return problems.map(boundProblemText).join('؛ ');
}
