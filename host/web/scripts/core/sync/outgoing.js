// This PC's change sets as the folder's entries: each change names the
// order key of the value it replaced (field-order.js), so the other PCs
// can tell a change made with sight of theirs from a clash.

import { ENTRY_VERSION } from './merge.js';
import { orderKey } from './field-order.js';

/**
 * The entry of the change set `set` and the field states it leaves.
 *   state(key, field)  the field's { k, b } here before the change
 *   toValue(change)    the value to write for a change (a picture by its
 *                      file, say), or undefined to leave the change out
 * Returns { entry, states: [[key, field, { k, b }]] } (entry null when
 * nothing is left to write).
 */
export function outgoingEntry(set, { state, toValue = (c) => c.to }) {
  const changes = [];
  const states = [];
  const seen = new Map();
  for (const c of set.changes) {
    const id = c.key + '\u0000' + c.field;
    const before = seen.has(id) ? seen.get(id) : state(c.key, c.field);
    const to = toValue(c);
    if (to === undefined) continue;
    const base = before ? before.k : null;
    const written = { key: c.key, field: c.field, to, base };
    if (c.key === '$categories') written.from = c.from;
    changes.push(written);
    const after = { k: orderKey(set.at, base), b: base };
    seen.set(id, after);
    states.push([c.key, c.field, after]);
  }
  if (!changes.length) return { entry: null, states };
  const entry = { v: ENTRY_VERSION, at: set.at, device: set.device, op: set.op, words: set.words || '', changes };
  return { entry, states };
}
