// Re-pricing the shop: the preview over every product, from the rates and
// rules as they are now and the history (which prices were typed by hand
// since their last re-pricing), and the one operation that writes it.

import { products } from './store.js';
import { rateBook, ruleBook } from './pricing.js';
import { readChangeSets } from './change-log.js';
import { handTypedPrices, repricePreview } from '../core/pricing/reprice.js';

// Every change set of these kinds the history still keeps.
const ALL = 1000000;

export async function handTypedNow() {
  const reprices = await readChangeSets({ op: 'reprice', limit: ALL });
  if (!reprices.length) return new Set();
  const first = reprices[reprices.length - 1].at;
  const edits = await readChangeSets({ op: 'edit', since: first, limit: ALL });
  return handTypedPrices(reprices.concat(edits));
}

/** The preview over the whole list, with the hand-typed prices apart. */
export async function currentRepricePreview() {
  const handTyped = await handTypedNow();
  return repricePreview(products, ruleBook(), rateBook(), handTyped);
}
