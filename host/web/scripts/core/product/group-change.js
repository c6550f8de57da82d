// A change made to many products at once, kept so that it can be undone:
// one patch per product, holding the values of the fields it changed before
// and after. Undoing puts a field back only while it still holds what the
// change wrote, so an edit made since (in the editor, the list, an import)
// is kept.

import { withoutEntries } from './price-history.js';
import { stockOf } from './product.js';

const ABSENT = Symbol('absent');

function valueOf(p, field) {
  return Object.hasOwn(p, field) ? p[field] : ABSENT;
}

// A patch for `p` that will set the fields of `after`.
export function fieldPatch(p, after) {
  const before = {};
  for (const field of Object.keys(after)) before[field] = valueOf(p, field);
  return { p, before, after };
}

// A patch from a shallow copy of `p` taken before a change, to `p` as the
// change left it: the fields that differ.
export function patchSince(p, copy) {
  const before = {};
  const after = {};
  for (const field of new Set([...Object.keys(copy), ...Object.keys(p)])) {
    const was = valueOf(copy, field);
    const now = valueOf(p, field);
    if (!Object.is(was, now)) {
      before[field] = was;
      after[field] = now;
    }
  }
  return { p, before, after };
}

function putBack(p, field, value) {
  if (value === ABSENT) delete p[field];
  else p[field] = value;
}

export function applyPatches(patches) {
  for (const { p, after } of patches) {
    for (const field of Object.keys(after)) putBack(p, field, after[field]);
  }
}

// The history entries that the change added, in every price.
function addedEntries(before, after) {
  const had = new Set();
  for (const list of Object.values(before && before !== ABSENT ? before : {})) {
    if (Array.isArray(list)) for (const e of list) had.add(e);
  }
  const added = new Set();
  for (const list of Object.values(after || {})) {
    if (Array.isArray(list)) for (const e of list) if (!had.has(e)) added.add(e);
  }
  return added;
}

// What undoing one patch sets, field by field.
function undoValues({ p, before, after }) {
  const values = {};
  for (const field of Object.keys(after)) {
    const now = valueOf(p, field);
    if (Object.is(now, after[field])) {
      values[field] = before[field];
    } else if (field === 'priceHistory') {
      // Changed since: only the entries this change added go.
      const added = addedEntries(before[field], after[field]);
      const next = withoutEntries(p.priceHistory, added);
      if (added.size) values[field] = next;
    }
  }
  return values;
}

// Undoes the patches of the products for which isLive(p) holds (a product
// removed or replaced since is left alone). Returns the products it changed
// and the patches that would undo the undo (for a write that failed).
export function undoPatches(patches, isLive = () => true) {
  const reverse = [];
  for (const patch of patches) {
    if (!isLive(patch.p)) continue;
    const values = undoValues(patch);
    if (Object.keys(values).length) reverse.push(fieldPatch(patch.p, values));
  }
  applyPatches(reverse);
  return { changed: reverse.map((patch) => patch.p), reverse };
}

// Moving to a category and marking availability: only products that are not
// so already change, each stamped with `now`.
export function categoryPatches(list, category, now) {
  return list.filter((p) => p.category !== category).map((p) => fieldPatch(p, { category, updatedAt: now }));
}

export function statusPatches(list, status, now) {
  return list.filter((p) => p.status !== status)
    .map((p) => fieldPatch(p, { status, stock: stockOf(status), updatedAt: now }));
}
