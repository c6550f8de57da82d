// Merging what other PCs wrote into this PC's data, as a plan: which
// product fields and shop values to set, which products come or go, and the
// clashes. Nothing here touches the data; the caller applies the plan.
//
// An entry (one change set of another PC, as written to the folder):
//   { v, at, device: { id, name }, op, words, changes: [{ key, field, to, base, from? }] }
// Field states: for each product key (or shop key) and field, { k, b }:
// the order key of the value kept (field-order.js) and the base it was
// written over.

import { EXISTS, SHOP_KEYS } from '../history/change-set.js';
import { orderKey, madeWithoutSight, alreadyBehind } from './field-order.js';
import { parseStamp } from '../history/hlc.js';

export const ENTRY_VERSION = 1;
// A PC whose stamps stand this far ahead of ours has its clock set wrong.
export const CLOCK_AHEAD_WARNING_MS = 60 * 60 * 1000;

function sameValue(a, b) {
  if (a === b) return true;
  if (a === undefined || b === undefined) return (a ?? null) === (b ?? null);
  return JSON.stringify(a) === JSON.stringify(b);
}

// An entry this version can apply whole, or the reason it cannot.
export function entryProblem(entry) {
  if (!entry || typeof entry !== 'object') return 'not-an-entry';
  if (entry.v !== ENTRY_VERSION) return typeof entry.v === 'number' && entry.v > ENTRY_VERSION ? 'later-version' : 'not-an-entry';
  if (!parseStamp(entry.at) || !entry.device || typeof entry.device.id !== 'string') return 'not-an-entry';
  if (!Array.isArray(entry.changes)) return 'not-an-entry';
  for (const c of entry.changes) if (!c || typeof c.key !== 'string' || typeof c.field !== 'string') return 'not-an-entry';
  return null;
}

function cleanNames(list) {
  return Array.isArray(list) ? list.filter((n) => typeof n === 'string') : [];
}

/**
 * Plans the merge of `entries` (any order; those already applied, by
 * `applied` {device id: last stamp applied}, are passed over).
 *   local.state(key, field)  the field's { k, b } here, or undefined
 *   local.value(key, field)  its value here (undefined for none)
 *   local.exists(key)        whether the product is here
 *   myId                     this PC's device id (its own entries are passed over)
 *   nowMs                    this PC's wall clock, to name a PC whose clock is ahead
 * Returns { products: Map key -> { exists?, fields: {} }, shop: Map key ->
 * { field: value }, categories: { add: [], remove: [] }, states: Map
 * fieldId -> [key, field, { k, b }], clashes, applied, devices, clockAhead,
 * refused: [{ device, at, problem }], count }.
 */
export function planMerge(entries, { local, applied = {}, myId, nowMs = Date.now() }) {
  const plan = emptyPlan(applied);
  const fresh = freshEntries(entries, plan, myId);
  fresh.sort(byStamp);
  continuePlan(plan, fresh, { local, nowMs });
  return plan;
}

export function emptyPlan(applied = {}) {
  return {
    products: new Map(), shop: new Map(), categories: { add: [], remove: [] }, states: new Map(),
    clashes: [], applied: { ...applied }, devices: {}, clockAhead: {}, refused: [], count: 0,
  };
}

export function byStamp(a, b) {
  return a.at < b.at ? -1 : a.at > b.at ? 1 : 0;
}

/**
 * The entries `plan` has not applied yet, refusals noted in it (so a long
 * read can be planned a piece at a time: freshEntries once, sorted with
 * byStamp, then continuePlan for each piece).
 */
export function freshEntries(entries, plan, myId) {
  const fresh = [];
  // A PC's entries after one this version cannot read wait with it, so
  // nothing of that PC is applied out of its order or half.
  const heldFrom = {};
  for (const entry of entries) {
    const problem = entryProblem(entry);
    if (!problem) continue;
    const device = entry && entry.device && typeof entry.device.id === 'string' ? entry.device.id : null;
    plan.refused.push({ device, at: entry && entry.at, problem });
    if (device && typeof entry.at === 'string' && !(heldFrom[device] <= entry.at)) heldFrom[device] = entry.at;
  }
  for (const entry of entries) {
    if (entryProblem(entry)) continue;
    const id = entry.device.id;
    if (id === myId || entry.at <= (plan.applied[id] || '') || (id in heldFrom && entry.at > heldFrom[id])) continue;
    fresh.push(entry);
  }
  return fresh;
}

// Merges `sorted` (fresh entries in stamp order) into `plan`.
export function continuePlan(plan, sorted, { local, nowMs = Date.now() }) {
  for (const entry of sorted) {
    // The same entry twice (a line written again after a lost answer).
    if (entry.at <= (plan.applied[entry.device.id] || '')) continue;
    mergeEntry(plan, entry, local, nowMs);
  }
  return plan;
}

// The plan so far laid over what is here.
function view(plan, local) {
  return {
    state: (key, field) => {
      const s = plan.states.get(key + '\u0000' + field);
      return s ? s[2] : local.state(key, field);
    },
    value: (key, field) => {
      if (key.startsWith('$')) {
        const shop = plan.shop.get(key);
        return shop && field in shop ? shop[field] : local.value(key, field);
      }
      const p = plan.products.get(key);
      if (p && field === EXISTS && 'exists' in p) return p.exists;
      if (p && field in p.fields) return p.fields[field];
      return field === EXISTS ? local.exists(key) : local.value(key, field);
    },
  };
}

function mergeEntry(plan, entry, local, nowMs) {
  const { id, name } = entry.device;
  plan.count++;
  plan.applied[id] = entry.at;
  plan.devices[id] = { name: typeof name === 'string' ? name : '', at: entry.at };
  const wall = parseStamp(entry.at).wall;
  if (wall > nowMs + CLOCK_AHEAD_WARNING_MS) plan.clockAhead[id] = wall - nowMs;
  const here = view(plan, local);
  const removes = new Set(entry.changes.filter((c) => c.field === EXISTS && c.to === false).map((c) => c.key));
  const goneHere = new Set(entry.changes.filter((c) => !c.key.startsWith('$') && here.value(c.key, EXISTS) === false).map((c) => c.key));
  for (const c of entry.changes) {
    if (c.key === SHOP_KEYS.categories) {
      mergeCategories(plan, c);
      continue;
    }
    const kept = here.state(c.key, c.field);
    const key = orderKey(entry.at, c.base ?? null);
    if (alreadyBehind(key, kept)) continue;
    const wins = !kept || key > kept.k;
    const mine = here.value(c.key, c.field);
    const theirs = c.to === undefined ? null : c.to;
    if (kept && madeWithoutSight(c.base ?? null, kept.k) && !sameValue(mine, theirs)) {
      plan.clashes.push(clashOf(c, entry, kept, mine, theirs, { here: goneHere.has(c.key), there: removes.has(c.key) }));
    }
    if (!wins) continue;
    plan.states.set(c.key + '\u0000' + c.field, [c.key, c.field, { k: key, b: c.base ?? null }]);
    setValue(plan, c.key, c.field, theirs);
  }
}

function setValue(plan, key, field, value) {
  if (key.startsWith('$')) {
    if (!plan.shop.has(key)) plan.shop.set(key, {});
    plan.shop.get(key)[field] = value;
    return;
  }
  if (!plan.products.has(key)) plan.products.set(key, { fields: {} });
  const p = plan.products.get(key);
  if (field === EXISTS) p.exists = value === true;
  else p.fields[field] = value;
}

// The category list is a set: what a change added and took away is done
// here too, so two PCs adding categories at once both keep theirs.
function mergeCategories(plan, c) {
  const from = new Set(cleanNames(c.from));
  const to = new Set(cleanNames(c.to));
  for (const n of to) if (!from.has(n)) plan.categories.add.push(n);
  for (const n of from) if (!to.has(n)) plan.categories.remove.push(n);
}

function deviceOfKey(k) {
  const at = k.includes('+') ? k.slice(k.lastIndexOf('+') + 1) : k;
  const stamp = parseStamp(at);
  return stamp ? { id: stamp.device, at } : { id: '', at: k };
}

// A clash as both PCs list it: the same id, its two sides in key order,
// the second the value both keep.
function clashOf(c, entry, kept, mine, theirs, removed) {
  const mineFrom = deviceOfKey(kept.k);
  const there = { id: entry.device.id, at: entry.at };
  const sides = [
    { device: mineFrom.id, at: mineFrom.at, key: kept.k, value: mine === undefined ? null : mine, removed: removed.here },
    { device: there.id, name: entry.device.name, at: there.at, key: orderKey(entry.at, c.base ?? null), value: theirs, removed: removed.there },
  ].sort((a, b) => (a.key < b.key ? -1 : 1));
  return {
    id: c.key + '\u0000' + c.field + '\u0000' + sides[0].key + '\u0000' + sides[1].key,
    key: c.key, field: c.field, sides,
  };
}
