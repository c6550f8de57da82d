// Records stored before the record's bounds held, past them: never cut in
// silence. Their whole text goes into a safety copy first, then they are
// cut in store and memory (one change set), and the page says which.

import { products } from './store.js';
import { saveChanges } from './storage.js';
import { cutRecord, pastBounds } from '../core/product/product-record.js';
import { takeSafetyCopy } from './safety-copies.js';
import { changeProducts } from './product-changes.js';

/**
 * Resolves with null when no record is past a bound; else with
 * { cut: [{ name, cuts }], copyId } once they were cut, or { kept: [...] }
 * when no safety copy could be made and they stay whole.
 */
export async function cutPastBounds() {
  const past = products.filter(pastBounds).map((p) => ({ p, cut: cutRecord(p) })).filter(({ cut }) => cut.cuts.length);
  const named = past.map(({ p, cut }) => ({ name: p.name == null ? '' : String(p.name).slice(0, 200), cuts: cut.cuts }));
  if (!past.length) return null;
  let copyId;
  try {
    copyId = await takeSafetyCopy('cut-records');
  } catch (e) {
    return { kept: named };
  }
  await changeProducts({
    op: 'tidy',
    words: 'کوتاه کردن متن‌های بلندتر از حد مجاز',
    change: (keep) => {
      for (const { p, cut } of past) {
        keep(p);
        Object.assign(p, cut.record);
      }
    },
    write: () => saveChanges(past.map(({ p }) => p)),
  });
  return { cut: named, copyId };
}
