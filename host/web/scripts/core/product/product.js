// What a product record means to the views and outputs: its group, its link.

import { esc } from '../text/format.js';

// The two availability words a record's status holds; `stock` follows
// the status as 1 or 0.
export const AVAILABLE = 'موجود';
export const UNAVAILABLE = 'ناموجود';
// A third state: the product is sold, at a price the shop gives when asked;
// every output shows these words where the price would be.
export const CALL_FOR_PRICE = 'تماس بگیرید';
export const NO_CATEGORY = 'بدون دسته‌بندی';

// The record fields of the five prices, in the editor's order.
export const PRICE_FIELDS = ['price', 'discountPrice', 'purchasePrice', 'wholesalePrice', 'consumerPrice'];
export const PRICE_LABELS = Object.freeze({
  price: 'قیمت فروش',
  discountPrice: 'قیمت تخفیف‌دار',
  purchasePrice: 'قیمت خرید',
  wholesalePrice: 'قیمت همکاری',
  consumerPrice: 'قیمت مصرف‌کننده',
});

export function callsForPrice(p) {
  return !!p && p.status === CALL_FOR_PRICE;
}

export function stockOf(status) {
  return status === AVAILABLE ? 1 : 0;
}

// Puts a record back exactly as it was, field order included: a failed
// write leaves the list as the store still has it.
export function restoreRecord(p, copy) {
  Object.keys(p).forEach((k) => { delete p[k]; });
  Object.assign(p, copy);
}

export function productCategory(p) {
  return p.category == null ? '' : String(p.category).trim();
}

// The name a product is shown, counted and published under.
export function groupLabel(p) {
  const c = p.category == null ? '' : String(p.category);
  return c === '' ? NO_CATEGORY : c;
}

// Product links are always http(s): anything else gets "https://" in front,
// which also defuses "javascript:" and other schemes.
export function normalizedUrl(u) {
  let url = u == null ? '' : String(u).trim();
  if (!url) return '';
  if (/^https?:\/\//i.test(url)) return url;
  if (url.startsWith('//')) url = url.slice(2);
  return 'https://' + url;
}

export function linkWrap(p, content, cls) {
  const url = normalizedUrl(p.url);
  if (!url) return content;
  const classAttr = cls ? ` class="${esc(cls)}"` : '';
  return `<a${classAttr} href="${esc(url)}" target="_blank" rel="noopener">${content}</a>`;
}
