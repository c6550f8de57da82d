// What an import changed in the prices: the five prices of every product
// noted before it, compared with the list after it.

import { PRICE_FIELDS } from './product.js';

function amountOf(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

// Product -> its five prices, as numbers.
export function pricesBefore(products) {
  const noted = new Map();
  for (const p of products) noted.set(p, PRICE_FIELDS.map((f) => amountOf(p[f])));
  return noted;
}

// { priced: [{ p, changes: [{ field, from, to }] }], added: [p] }, in list order.
export function importChanges(noted, products) {
  const priced = [];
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
      if (to !== before[i]) changes.push({ field, from: before[i], to });
    });
    if (changes.length) priced.push({ p, changes });
  }
  return { priced, added };
}
