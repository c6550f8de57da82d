// What an import changed: the five prices and the availability of every
// product noted before it, compared with the list after it, and the
// products it added.

import { PRICE_FIELDS } from '../product/product.js';

function amountOf(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

// Product -> its five prices, as numbers, and its status.
export function pricesBefore(products) {
  const noted = new Map();
  for (const p of products) noted.set(p, { prices: PRICE_FIELDS.map((f) => amountOf(p[f])), status: p.status });
  return noted;
}

/**
 * In list order: {
 *   priced: [{ p, changes: [{ field, from, to }] }],
 *   restated: [{ p, from, to }],
 *   added: [p],
 * }
 */
export function importChanges(noted, products) {
  const priced = [];
  const restated = [];
  const added = [];
  for (const p of products) {
    const before = noted.get(p);
    if (!before) {
      added.push(p);
      continue;
    }
    const changes = [];
    PRICE_FIELDS.forEach((field, i) => {
      const to = amountOf(p[field]);
      if (to !== before.prices[i]) changes.push({ field, from: before.prices[i], to });
    });
    if (changes.length) priced.push({ p, changes });
    if ((p.status ?? '') !== (before.status ?? '')) restated.push({ p, from: before.status ?? '', to: p.status ?? '' });
  }
  return { priced, restated, added };
}
