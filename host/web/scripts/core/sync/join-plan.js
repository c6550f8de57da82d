// Joining a folder that already holds a shop: its snapshot taken as a plan
// that applyPlan understands, and, for a PC with a list of its own, which
// of its products are the folder's (by key, then SKU, then name under the
// folding rule, as the import matches them).

import { SHOP_KEYS } from '../history/change-set.js';
import { emptyPlan } from './merge.js';
import { foldText } from '../text/text-fold.js';

function firstFree(map, key, taken) {
  if (!key) return null;
  const list = map.get(key);
  return list ? list.find((p) => !taken.has(p)) || null : null;
}

function indexBy(list, keyOf) {
  const map = new Map();
  for (const p of list) {
    const k = keyOf(p);
    if (!k) continue;
    if (!map.has(k)) map.set(k, []);
    map.get(k).push(p);
  }
  return map;
}

/**
 * Which local product each of the folder's is: { pairs: [[here, there]],
 * onlyThere, onlyHere }.
 */
export function matchForMerge(here, there) {
  const taken = new Set();
  const byKey = new Map(here.map((p) => [p.key, p]));
  const bySku = indexBy(here, (p) => foldText(p.sku).trim());
  const byName = indexBy(here, (p) => foldText(p.name).trim());
  const pairs = [];
  const onlyThere = [];
  for (const p of there) {
    let match = byKey.get(p.key);
    if (match && taken.has(match)) match = null;
    match = match || firstFree(bySku, foldText(p.sku).trim(), taken) || firstFree(byName, foldText(p.name).trim(), taken);
    if (match) {
      taken.add(match);
      pairs.push([match, p]);
    } else onlyThere.push(p);
  }
  return { pairs, onlyThere, onlyHere: here.filter((p) => !taken.has(p)) };
}

/**
 * The plan of taking the snapshot's shop: its products, categories,
 * settings and ad text. `dropKeys`: local products that go (a replace).
 */
export function snapshotPlan(snapshot, { localCategories = [], dropKeys = [], keepCategories = false } = {}) {
  const plan = emptyPlan(snapshot.applied || {});
  for (const key of dropKeys) plan.products.set(key, { exists: false, fields: {} });
  for (const record of snapshot.products) {
    if (typeof record.key !== 'string' || !record.key) continue;
    const { key, ...fields } = record;
    plan.products.set(key, { exists: true, fields });
  }
  const theirs = Array.isArray(snapshot.categories) ? snapshot.categories.filter((c) => typeof c === 'string') : [];
  plan.categories.add.push(...theirs);
  if (!keepCategories) plan.categories.remove.push(...localCategories.filter((c) => !theirs.includes(c)));
  if (snapshot.settings && typeof snapshot.settings === 'object') plan.shop.set(SHOP_KEYS.settings, { ...snapshot.settings });
  if (typeof snapshot.adText === 'string') plan.shop.set(SHOP_KEYS.adText, { adText: snapshot.adText });
  return plan;
}


