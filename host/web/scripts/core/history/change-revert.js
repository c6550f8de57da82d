// Putting one change set's fields back as they were: which of its changes a
// later change set touched again (the user is asked about those), and what
// each product and shop value must be set to.

import { EXISTS, isShopKey } from './change-set.js';

function fieldId(c) {
  return c.key + '\u0000' + c.field;
}

/**
 * The later change sets (newest first or in any order) that touched a field
 * `entry` changed: [{ set, change }], one per field, the latest of them.
 */
export function laterTouches(entry, laterSets) {
  const mine = new Set(entry.changes.map(fieldId));
  const found = new Map();
  for (const set of laterSets) {
    if (set.at <= entry.at) continue;
    for (const change of set.changes) {
      const id = fieldId(change);
      if (!mine.has(id)) continue;
      const seen = found.get(id);
      if (!seen || seen.set.at < set.at) found.set(id, { set, change });
    }
  }
  return [...found.values()];
}

// A picture cannot come back from the history, which keeps only its
// fingerprint: only "no picture" can be put back.
function pictureCanComeBack(value) {
  return value === null || value === '';
}

/**
 * What putting `entry` back asks for, by key: products { key → { exists,
 * fields: { field → value } } } and shop values { key → { field → value } },
 * and the fields that cannot be put back (pictures) as { key, field }.
 */
export function revertPlan(entry) {
  const products = new Map();
  const shop = new Map();
  const skipped = [];
  for (const c of entry.changes) {
    if (isShopKey(c.key)) {
      if (!shop.has(c.key)) shop.set(c.key, {});
      shop.get(c.key)[c.field] = c.from;
      continue;
    }
    if (!products.has(c.key)) products.set(c.key, { exists: null, fields: {} });
    const plan = products.get(c.key);
    if (c.field === EXISTS) plan.exists = !!c.from;
    else if (c.field === 'imageData' && !pictureCanComeBack(c.from)) skipped.push({ key: c.key, field: c.field });
    else plan.fields[c.field] = c.field === 'imageData' ? '' : c.from;
  }
  return { products, shop, skipped };
}
