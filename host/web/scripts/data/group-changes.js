// A change to many products at once: a safety copy first, then memory and
// one write. Only the latest group change can be undone, until the page is
// closed; undoing keeps the edits made since to other fields.

import { products, setProducts } from './store.js';
import { saveChanges, saveRemovals } from './storage.js';
import { applyPatches, undoPatches } from '../core/product/group-change.js';
import { withSafetyCopy } from './safety-copies.js';
import { changeProducts } from './product-changes.js';
import { clearSelection } from './selection.js';
import { SAFETY_REASON_WORDS } from '../core/safety/safety-reasons.js';

// { patches } or { removed: [{ p, at }] }
let lastGroupChange = null;

// Applies the patches and writes their products in one write, after a safety
// copy (which may be declined: then it rejects and nothing changed). `op`
// names it in the history (a re-pricing is one too).
export async function commitPatches(patches, reason, op = 'group') {
  await withSafetyCopy(reason, () => changeProducts({
    op,
    words: SAFETY_REASON_WORDS[reason] || '',
    change: (keep) => {
      for (const patch of patches) keep(patch.p);
      applyPatches(patches);
    },
    write: () => saveChanges(patches.map((patch) => patch.p)),
    stored: () => {
      lastGroupChange = { patches };
      clearSelection();
    },
    said: { categories: true, selection: true },
  }));
}

// Removes the products from the list and the database in one write.
export async function commitRemovals(list, reason) {
  const going = new Set(list);
  const removed = [];
  products.forEach((p, at) => {
    if (going.has(p)) removed.push({ p, at });
  });
  await withSafetyCopy(reason, () => changeProducts({
    op: 'group',
    words: SAFETY_REASON_WORDS[reason] || '',
    change: () => setProducts(products.filter((p) => !going.has(p))),
    write: () => saveRemovals(removed.map(({ p }) => p.id)),
    stored: () => {
      lastGroupChange = { removed };
      clearSelection();
    },
    said: { categories: true, selection: true, removed: removed.map(({ p }) => p.id) },
  }));
}

// Puts removed products back where they stood. One whose id was given to a
// new product meanwhile comes back under a new id rather than replace it.
function putBackRemoved(removed) {
  const list = products.slice();
  const ids = new Set(list.map((p) => p.id));
  let largest = list.reduce((max, p) => Math.max(max, Number(p.id) || 0), 0);
  for (const { p } of removed) largest = Math.max(largest, Number(p.id) || 0);
  const back = [];
  for (const { p, at } of removed) {
    if (ids.has(p.id)) p.id = ++largest;
    ids.add(p.id);
    list.splice(Math.min(at, list.length), 0, p);
    back.push(p);
  }
  return { list, back };
}

function undoRemovals(change) {
  return changeProducts({
    op: 'undo',
    words: 'بازگرداندن حذف گروهی',
    change: (keep) => {
      for (const { p } of change.removed) keep(p);
      const { list, back } = putBackRemoved(change.removed);
      setProducts(list);
      return back;
    },
    write: (back) => saveChanges(back),
    said: (back) => ({ categories: true, products: back.length > 0 }),
  });
}

// After a restore or clearing, the products it changed may be gone.
function undoFieldChanges(change) {
  return changeProducts({
    op: 'undo',
    words: 'بازگرداندن تغییر گروهی',
    change: (keep) => {
      const live = new Set(products);
      for (const patch of change.patches) if (live.has(patch.p)) keep(patch.p);
      return undoPatches(change.patches, (p) => live.has(p)).changed;
    },
    write: (changed) => saveChanges(changed),
    said: (changed) => ({ categories: true, products: changed.length > 0 }),
  });
}

// Undoes the latest group change; resolves with how many products came
// back or changed back (0 when they are all gone since), or null when there
// is none to undo. On a failed write it stays the latest, and the error is
// thrown on.
export async function undoLastGroupChange() {
  const change = lastGroupChange;
  if (!change) return null;
  lastGroupChange = null;
  try {
    const back = change.removed ? await undoRemovals(change) : await undoFieldChanges(change);
    return back.length;
  } catch (e) {
    lastGroupChange = change;
    throw e;
  }
}
