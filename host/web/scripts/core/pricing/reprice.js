// Re-pricing: every price that the rules would change, worked out for the
// whole list, and the patches that write exactly what the preview showed.
// A price typed by hand since the product's last re-pricing is listed apart
// and changed only when the user ticks it.

import { ruledPrices } from './price-rules.js';
import { fieldPatch } from '../product/group-change.js';
import { withPriceChange } from '../product/price-history.js';
import { PRICE_FIELDS } from '../product/product.js';

export const REPRICE_SOURCE = 'reprice';

// Why a ruled price was not worked out.
export const UNPRICED_STATES = Object.freeze({
  noCost: 'قیمت خرید ندارد',
  noRate: 'نرخ ارز آن وارد نشده است',
  noSource: 'قیمت مبنا صفر است',
  tooLarge: 'بیش از بیشترین مبلغ می‌شود',
  zero: 'صفر می‌شود',
  loop: 'قاعده‌ها به یکدیگر وابسته‌اند',
});

function amountOf(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

/** The mark of one price of one product in a set of hand-typed prices. */
export function priceMark(key, field) {
  return key + ':' + field;
}

/** An empty preview, for repriceTally to fill. */
export function newRepricePreview() {
  return { rows: [], apart: [], counts: { same: 0, noCost: 0, noRate: 0, noSource: 0, tooLarge: 0, zero: 0, loop: 0 }, ruled: 0 };
}

/**
 * Adds the products list[from … to) to the preview: a row { p, field, old,
 * to, rule, scope } for every price that would change (in `apart` when typed
 * by hand since its last re-pricing), the count of each state of the ruled
 * prices that would not, and how many products follow any rule. A long list
 * can so be worked out in pieces.
 *   handTyped   a Set of priceMark(key, field)
 */
export function repriceTally(preview, list, from, to, book, rates, handTyped) {
  const { rows, apart, counts } = preview;
  for (let i = from; i < to; i++) {
    const p = list[i];
    const prices = ruledPrices(book, p, rates);
    if (!prices) continue;
    let any = false;
    for (const field of PRICE_FIELDS) {
      const r = prices[field];
      if (!r) continue;
      any = true;
      if (r.state !== 'priced') {
        counts[r.state]++;
        continue;
      }
      const old = amountOf(p[field]);
      if (old === r.to) {
        counts.same++;
        continue;
      }
      const row = { p, field, old, to: r.to, rule: r.rule, scope: r.from };
      if (handTyped.has(priceMark(p.key, field))) apart.push(row);
      else rows.push(row);
    }
    if (any) preview.ruled++;
  }
  return preview;
}

/** The whole preview over `list` at once. */
export function repricePreview(list, book, rates, handTyped = new Set()) {
  return repriceTally(newRepricePreview(), list, 0, list.length, book, rates, handTyped);
}

/**
 * The patches that write `rows` (the preview's, and the ticked apart ones),
 * one per product, stamped as the editor stamps: a new sale price keeps the
 * old one in previousPrice, every change adds to the price's history.
 */
export function repricePatches(rows, now) {
  const byProduct = new Map();
  for (const row of rows) {
    if (!byProduct.has(row.p)) byProduct.set(row.p, []);
    byProduct.get(row.p).push(row);
  }
  const patches = [];
  for (const [p, own] of byProduct) {
    const after = {};
    let history = p.priceHistory;
    for (const row of own) {
      after[row.field] = row.to;
      if (row.field === 'price') after.previousPrice = row.old;
      history = withPriceChange(history, row.field, { at: now, from: row.old, to: row.to, source: REPRICE_SOURCE });
    }
    after.updatedAt = now;
    after.priceHistory = history;
    patches.push(fieldPatch(p, after));
  }
  return patches;
}

/**
 * The prices typed by hand since each product's last re-pricing, from the
 * change sets (newest first or in any order): a Set of priceMark. A price
 * of a product never re-priced counts only once the shop has re-priced at
 * all, and only when it was typed after that.
 */
export function handTypedPrices(changeSets) {
  const lastReprice = new Map();
  let firstReprice = null;
  for (const set of changeSets) {
    if (set.op !== 'reprice') continue;
    if (firstReprice === null || set.at < firstReprice) firstReprice = set.at;
    for (const c of set.changes) {
      if (!PRICE_FIELDS.includes(c.field)) continue;
      const mark = priceMark(c.key, c.field);
      if (!lastReprice.has(mark) || lastReprice.get(mark) < set.at) lastReprice.set(mark, set.at);
    }
  }
  const typed = new Set();
  if (firstReprice === null) return typed;
  for (const set of changeSets) {
    if (set.op !== 'edit') continue;
    for (const c of set.changes) {
      if (!PRICE_FIELDS.includes(c.field)) continue;
      const mark = priceMark(c.key, c.field);
      const since = lastReprice.has(mark) ? lastReprice.get(mark) : firstReprice;
      if (set.at > since) typed.add(mark);
    }
  }
  return typed;
}
