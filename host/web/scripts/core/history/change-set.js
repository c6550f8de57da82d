// A change set: what one operation did to the shop, as data.
//   { op, words, at, device: { id, name }, keys, changes: [{ key, field, from, to }] }
// op is a kind of OPERATIONS; words say it in the user's terms; at is a
// hybrid clock stamp (hlc.js); keys are the product keys it touched (for
// looking a product's history up). A product's fields are named as in its
// record; a product added has EXISTS from false to true, one removed from
// true to false (its other fields give what it held). The shop's own
// values use the keys SHOP_KEYS give. A picture is named by its fingerprint,
// never carried.

import { TRACKED_FIELDS, fieldValue } from '../product/product-record.js';
import { PICTURE_STORED } from '../product/picture-field.js';
import { textHash } from '../text/text-hash.js';

export const EXISTS = '$exists';
export const SHOP_KEYS = Object.freeze({
  settings: '$settings', categories: '$categories', adText: '$adText', rates: '$rates', priceRules: '$priceRules',
});

// The kinds of operation, and how the history names them.
export const OPERATIONS = Object.freeze({
  edit: 'ویرایش کالا',
  add: 'افزودن کالا',
  description: 'نوشتن توضیحات',
  remove: 'حذف کالا',
  import: 'ورود از Excel',
  restore: 'بازیابی',
  group: 'تغییر گروهی',
  'category-add': 'افزودن دسته‌بندی',
  'category-rename': 'تغییر نام دسته‌بندی',
  'category-remove': 'حذف دسته‌بندی',
  settings: 'تنظیمات',
  'ad-text': 'متن تبلیغات',
  clear: 'پاک کردن همه',
  undo: 'بازگرداندن',
  revert: 'بازگرداندن یک تغییر',
  tidy: 'مرتب‌سازی داده‌ها',
  reprice: 'به‌روزرسانی قیمت‌ها',
  rates: 'نرخ ارز',
  'price-rules': 'قاعده قیمت',
  sync: 'همگام‌سازی',
  'sync-join': 'پیوستن به همگام‌سازی',
  clash: 'انتخاب در ناهمخوانی',
});

// A picture is logged by its fingerprint; one already moved to the picture
// store is known only as "a picture" (its fingerprint stays there).
function loggedValue(field, value) {
  if (field !== 'imageData' || typeof value !== 'string' || value === '') return value === undefined ? null : value;
  return value === PICTURE_STORED ? PICTURE_STORED : 'picture:' + textHash(value);
}

function sameValue(a, b) {
  if (a === b) return true;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

// The field changes from `before` to `after` of one product (either may be
// null: added, removed).
export function recordChanges(key, before, after) {
  const changes = [];
  if (!before || !after) {
    changes.push({ key, field: EXISTS, from: !!before, to: !!after });
    const held = before || after;
    for (const field of TRACKED_FIELDS) {
      if (held[field] === undefined) continue;
      const value = loggedValue(field, held[field]);
      changes.push({ key, field, from: before ? value : null, to: after ? value : null });
    }
    return changes;
  }
  for (const field of TRACKED_FIELDS) {
    // An absent field reads as its default: filling it in is no change.
    const a = fieldValue(field, before[field]);
    const b = fieldValue(field, after[field]);
    if (a === b || sameValue(a, b)) continue;
    // A picture moved to the store stays the same picture.
    if (field === 'imageData' && b === PICTURE_STORED) continue;
    changes.push({ key, field, from: loggedValue(field, a), to: loggedValue(field, b) });
  }
  return changes;
}

export function shopChange(what, field, from, to) {
  return { key: SHOP_KEYS[what], field, from: from === undefined ? null : from, to: to === undefined ? null : to };
}

export function isShopKey(key) {
  return typeof key === 'string' && key.startsWith('$');
}

export function makeChangeSet({ op, words = '', at, device, changes, more = 0 }) {
  const keys = [...new Set(changes.map((c) => c.key))];
  const set = { op, words, at, device, keys, changes };
  // A whole replacement of many products keeps the first changes only.
  if (more) set.more = more;
  return set;
}

// Changes past this many are counted, not kept: a restore of 100,000
// products would otherwise fill the whole history with one entry.
export const CHANGES_KEPT_PER_SET = 20000;

export function boundedChanges(changes) {
  if (changes.length <= CHANGES_KEPT_PER_SET) return { changes, more: 0 };
  return { changes: changes.slice(0, CHANGES_KEPT_PER_SET), more: changes.length - CHANGES_KEPT_PER_SET };
}

// A picture is logged in a whole replacement only as there or not: reading
// every picture of a restore to fingerprint it would cost more than the
// restore.
function withPicturePresence(p) {
  return p && p.imageData ? { ...p, imageData: 'picture' } : p;
}

/**
 * The changes of replacing the products `before` with `after` (matched by
 * key): { changes, more }, at most CHANGES_KEPT_PER_SET kept and the rest
 * counted.
 */
export function replacementChanges(before, after) {
  const changes = [];
  let more = 0;
  const add = (list) => {
    const room = CHANGES_KEPT_PER_SET - changes.length;
    if (room <= 0) more += list.length;
    else {
      changes.push(...list.slice(0, room));
      more += Math.max(0, list.length - room);
    }
  };
  const old = new Map(before.map((p) => [p.key, p]));
  const seen = new Set();
  for (const p of after) {
    seen.add(p.key);
    add(recordChanges(p.key, withPicturePresence(old.get(p.key) || null), withPicturePresence(p)));
  }
  for (const p of before) if (!seen.has(p.key)) add(recordChanges(p.key, withPicturePresence(p), null));
  return { changes, more };
}
