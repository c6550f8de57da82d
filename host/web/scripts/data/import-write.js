// The one step of an import that changes the products: the plan's records
// go into the list, the change report's stamps onto them, and one write
// carries both, after a safety copy. The latest import can be undone until
// the page closes: what it changed goes back, edits made since stay.

import { products, appendProduct, setProducts } from './store.js';
import { nowIso } from '../core/text/format.js';
import { PRICE_FIELDS } from '../core/product/product.js';
import { recordPriceChange } from '../core/product/price-history.js';
import { changeSnapshot, xlsxStampChanges } from '../core/import/import-report.js';
import { saveChanges, saveRemovals, saveAll } from './storage.js';
import { patchSince, undoPatches } from '../core/product/group-change.js';
import { changeProducts } from './product-changes.js';
import { withSafetyCopy } from './safety-copies.js';
import { SAFETY_REASON_WORDS } from '../core/safety/safety-reasons.js';

// { patches, added } of the latest import, for its undo.
let lastImport = null;

// Applies a plan to memory; returns the records to write, the report, and
// what undoing it takes.
function applyPlan(plan, keepForWrite) {
  const copies = new Map();
  const keep = (p) => {
    if (!copies.has(p)) copies.set(p, { ...p });
    keepForWrite(p);
  };
  const snapshot = changeSnapshot(products);
  // One time for the import: its price history entries and its stamps.
  const at = nowIso();
  const toWrite = new Set();
  for (const { index, record } of plan.updates) {
    const p = products[index];
    keep(p);
    const pricesBefore = PRICE_FIELDS.map((field) => p[field]);
    Object.assign(p, record);
    PRICE_FIELDS.forEach((field, i) => recordPriceChange(p, field, pricesBefore[i], p[field], 'import', at));
    toWrite.add(p);
  }
  for (const record of plan.additions) {
    appendProduct(record);
    toWrite.add(record);
  }
  const report = xlsxStampChanges(products, snapshot, at, keep);
  for (const p of report.stamped) toWrite.add(p);
  const patches = [...copies].map(([p, copy]) => patchSince(p, copy)).filter((patch) => Object.keys(patch.after).length);
  return { toWrite: [...toWrite], report, undo: { patches, added: plan.additions.slice() } };
}

/**
 * Writes an import's plan. When the write fails, the list is put back as
 * it was (as the store still has it) and the error is thrown on.
 * Resolves with the change report's counts.
 */
export async function writeImport(plan) {
  const { report } = await changeProducts({
    op: 'import',
    words: '',
    change: (keep) => applyPlan(plan, keep),
    // The store holds the rest of the list already (saveChanges writes the
    // whole list when it may not).
    write: ({ toWrite }) => {
      performance.mark('import-applied');
      return saveChanges(toWrite);
    },
    stored: ({ undo }) => {
      performance.mark('import-written');
      lastImport = undo;
    },
    said: { categories: true },
  });
  return report;
}

export function canUndoImport() {
  return lastImport !== null;
}

// Undoes the latest import: each field it changed goes back while it still
// holds what the import wrote (edits made since stay), and the products it
// added are removed, edited since or not. Resolves with { changed, removed }
// counts, or null when there is none to undo; on a failed write it stays
// the latest, and the error is thrown on. The data before the undo are kept
// in a safety copy first: a product added and edited since is not lost.
export async function undoLastImport() {
  const change = lastImport;
  if (!change) return null;
  lastImport = null;
  try {
    const { result } = await withSafetyCopy('import-undo', () => undoImportChange(change));
    return result;
  } catch (e) {
    lastImport = change;
    throw e;
  }
}

// The fields the import wrote back, while they still hold what it wrote;
// the products it added out of the list; one write.
async function undoImportChange(change) {
  const { changed, gone } = await changeProducts({
    op: 'undo',
    words: SAFETY_REASON_WORDS['import-undo'],
    change: (keep) => {
      const live = new Set(products);
      for (const patch of change.patches) if (live.has(patch.p)) keep(patch.p);
      const undone = undoPatches(change.patches, (p) => live.has(p)).changed;
      const going = new Set(change.added.filter((p) => live.has(p)));
      if (going.size) setProducts(products.filter((p) => !going.has(p)));
      return { changed: undone, gone: [...going] };
    },
    // Changed and removed records together go as the whole list.
    write: ({ changed: undone, gone: removed }) => {
      if (!removed.length) return saveChanges(undone);
      if (!undone.length) return saveRemovals(removed.map((p) => p.id));
      return saveAll(products);
    },
    said: (result) => ({ categories: true, products: true, removed: result.gone.map((p) => p.id) }),
  });
  return { changed: changed.length, removed: gone.length };
}

/**
 * Imports after a safety copy; the plan is made by makePlan() once the copy
 * is taken, so that a list changed meanwhile is planned again. Resolves with
 * { copyId, plan, report }.
 */
export async function importProducts(makePlan) {
  let plan;
  const { copyId, result } = await withSafetyCopy('import', () => {
    performance.mark('import-copied');
    plan = makePlan();
    return writeImport(plan);
  });
  return { copyId, plan, report: result };
}
