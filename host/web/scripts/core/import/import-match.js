// Which record each row of a sheet goes to: the first product with its
// SKU, else with its name (under the folding rule), in list order and
// products added by earlier rows included, else a new record at the end of
// the list. It depends on the products and on the name and SKU columns
// only, so a plan made again after another column changed keeps it.

import { foldText } from '../text/text-fold.js';

// Folded SKUs and names of the products and their look-ups, made once per
// file: re-mapping the columns plans again without folding the list again.
export function indexProducts(products) {
  let maxId = 0;
  const skuKeys = new Array(products.length);
  const nameKeys = new Array(products.length);
  products.forEach((p, i) => {
    skuKeys[i] = foldText(p.sku);
    nameKeys[i] = foldText(p.name);
    const id = Number(p.id);
    if (Number.isFinite(id) && id > maxId) maxId = id;
  });
  return { products, skuKeys, nameKeys, maxId, bySku: positionsOf(skuKeys), byName: positionsOf(nameKeys) };
}

// Key -> ascending positions of the records that carry it: a number for
// one, an array for several.
function positionsOf(keys) {
  const map = new Map();
  keys.forEach((key, pos) => {
    const at = map.get(key);
    if (at === undefined) map.set(key, pos);
    else if (typeof at === 'number') map.set(key, [at, pos]);
    else at.push(pos);
  });
  return map;
}

// The look-up a matching works with: the shared one of indexProducts, and
// over it the keys this matching moved, so a row finds the first match in
// list order, products added by earlier rows included. A key's list is
// copied once, at its first change, and changed in place after: rows that
// share a key (all of them, without an SKU column) cost no copy each.
function keyIndex(base) {
  const changed = new Map();
  const owned = (key) => {
    let list = changed.get(key);
    if (list === undefined) {
      const at = base.get(key);
      list = at === undefined ? [] : (typeof at === 'number' ? [at] : at.slice());
      changed.set(key, list);
    }
    return list;
  };
  const place = (list, pos) => {
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid] < pos) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  const insert = (key, pos) => {
    const list = owned(key);
    // New records come at the end of the list: most inserts are pushes.
    if (!list.length || list[list.length - 1] < pos) list.push(pos);
    else list.splice(place(list, pos), 0, pos);
  };
  return {
    first(key) {
      const list = changed.get(key);
      if (list !== undefined) return list.length ? list[0] : -1;
      const at = base.get(key);
      return at === undefined ? -1 : (typeof at === 'number' ? at : at[0]);
    },
    add: insert,
    move(oldKey, newKey, pos) {
      if (oldKey === newKey) return;
      const list = owned(oldKey);
      const at = place(list, pos);
      if (list[at] === pos) list.splice(at, 1);
      insert(newKey, pos);
    },
  };
}

// What matchRows gives a row that is not imported.
export const HEADING_ROW = -2;
export const SKIPPED_ROW = -1;

/**
 * matchRows({ rows, from, isHeading, names, skus, index }) -> Int32Array:
 * per row of the sheet, the position in the working list (the products,
 * then the records added in row order) of the record the row sets;
 * SKIPPED_ROW for a row without a name or the template's example row (or,
 * bySkuOnly, one whose SKU no record has),
 * HEADING_ROW for heading rows and those above `from`.
 * names and skus are the readings of the name and SKU columns; a row's
 * name and SKU become its record's, so later rows find the record by them.
 */
// bySkuOnly (a sheet without a name column, a WooCommerce export say):
// a row sets the record of its SKU, and a row whose SKU no record has is
// skipped, there being no name to add it under.
export function matchRows({ rows, from, isHeading, names, skus, index, bySkuOnly = false }) {
  const at = new Int32Array(rows.length).fill(HEADING_ROW);
  const skuIndex = keyIndex(index.bySku);
  const nameIndex = keyIndex(index.byName);
  const skuKeys = index.skuKeys.slice();
  const nameKeys = index.nameKeys.slice();
  let size = index.products.length;
  for (let i = Math.max(0, from); i < rows.length; i++) {
    if (isHeading(i)) continue;
    if (bySkuOnly) {
      const pos = skus.texts[i] !== '' && !skus.examples[i] ? skuIndex.first(skus.keys[i]) : -1;
      at[i] = pos >= 0 ? pos : SKIPPED_ROW;
      continue;
    }
    if (names.texts[i] === '' || skus.examples[i]) {
      at[i] = SKIPPED_ROW;
      continue;
    }
    const hasSku = skus.texts[i] !== '';
    const skuKey = skus.keys[i];
    const nameKey = names.keys[i];
    let pos = hasSku ? skuIndex.first(skuKey) : -1;
    if (pos < 0) pos = nameIndex.first(nameKey);
    if (pos < 0) {
      pos = size++;
      const newSku = hasSku ? skuKey : '';
      skuIndex.add(newSku, pos);
      nameIndex.add(nameKey, pos);
      skuKeys.push(newSku);
      nameKeys.push(nameKey);
    } else {
      const newSku = hasSku ? skuKey : skuKeys[pos];
      skuIndex.move(skuKeys[pos], newSku, pos);
      nameIndex.move(nameKeys[pos], nameKey, pos);
      skuKeys[pos] = newSku;
      nameKeys[pos] = nameKey;
    }
    at[i] = pos;
  }
  return at;
}
