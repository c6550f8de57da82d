// Each product's price history: the last changes of each of its five prices,
// kept in the record as `priceHistory` = { field: [{ at, from, to, source }] }
// (oldest first). Records without it, or with something else in its place,
// read as having no history. A history is never changed in place: every
// change makes a new object, so a group change can tell whether a product's
// history is still the one it wrote.

import { nowIso } from '../text/format.js';

export const PRICE_HISTORY_LIMIT = 20;

export const PRICE_SOURCES = Object.freeze({
  editor: 'ویرایشگر',
  import: 'ورود از Excel',
  group: 'تغییر گروهی',
  reprice: 'به‌روزرسانی قیمت‌ها',
});

function amountOf(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

function historyObject(history) {
  return history && typeof history === 'object' && !Array.isArray(history) ? history : {};
}

// The changes of one price, oldest first.
export function priceHistoryOf(p, field) {
  const list = historyObject(p && p.priceHistory)[field];
  return Array.isArray(list) ? list : [];
}

// A new history with the entry added to that price, the oldest entries
// dropped beyond the limit.
export function withPriceChange(history, field, entry) {
  const kept = historyObject(history);
  const list = Array.isArray(kept[field]) ? kept[field] : [];
  const next = list.concat([entry]);
  return { ...kept, [field]: next.length > PRICE_HISTORY_LIMIT ? next.slice(-PRICE_HISTORY_LIMIT) : next };
}

// Notes a change of one price of `p` from `oldValue` to `newValue`; an amount
// that stays the same is no change. Returns the entry, or null.
export function recordPriceChange(p, field, oldValue, newValue, source, at = nowIso()) {
  const from = amountOf(oldValue);
  const to = amountOf(newValue);
  if (from === to) return null;
  const entry = { at, from, to, source };
  p.priceHistory = withPriceChange(p.priceHistory, field, entry);
  return entry;
}

// A new history without the given entries (a set of entry objects).
export function withoutEntries(history, entries) {
  const kept = historyObject(history);
  const next = {};
  for (const [field, list] of Object.entries(kept)) {
    next[field] = Array.isArray(list) ? list.filter((e) => !entries.has(e)) : list;
  }
  return next;
}
