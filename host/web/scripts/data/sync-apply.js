// What other PCs changed, applied here through the one way the products
// change (changeProducts, op 'sync'): memory and storage together, one
// change set, one announcement, so every view redraws once. The shop's
// values (categories, settings, ad text) are written once the products are,
// and named in the same change set and announcement.

import { products, appendProduct, nextId, setProducts } from './store.js';
import { saveChanges, saveAll, saveAdText, storedAdText } from './storage.js';
import { changeProducts } from './product-changes.js';
import { newRecord } from '../core/product/product-record.js';
import { stockOf } from '../core/product/product.js';
import { SHOP_KEYS, shopChange } from '../core/history/change-set.js';
import { appSettings, saveSettingsLocal } from './settings.js';
import * as settingsModule from './settings.js';
import { savedCategories, saveCategories } from './categories.js';
import { isPictureFile } from './sync-pictures.js';

function fieldValues(fields, pictures) {
  const out = {};
  for (const [field, value] of Object.entries(fields)) {
    if (field === 'id' || field === 'key') continue;
    out[field] = isPictureFile(value) ? pictures.get(value) || '' : value;
  }
  return out;
}

function putFields(p, fields) {
  for (const [field, value] of Object.entries(fields)) {
    if (value === null || value === undefined) delete p[field];
    else p[field] = value;
  }
  if ('status' in fields) p.stock = stockOf(p.status);
}

function changeProductsList(plan, pictures, keep) {
  const byKey = new Map(products.map((p) => [p.key, p]));
  const touched = [];
  const going = new Set();
  for (const [key, change] of plan.products) {
    const p = byKey.get(key);
    if (change.exists === false) {
      if (p) going.add(key);
      continue;
    }
    const fields = fieldValues(change.fields, pictures);
    if (p) {
      keep(p);
      putFields(p, fields);
      touched.push(p);
    } else if (change.exists === true) {
      const added = newRecord({}, { id: nextId() });
      added.key = key;
      putFields(added, fields);
      appendProduct(added);
      touched.push(added);
    }
  }
  if (going.size) setProducts(products.filter((p) => !going.has(p.key)));
  return { touched, removed: going.size > 0 };
}

// The shop's values after the plan, and their changes for the change set.
function shopAfter(plan) {
  const changes = [];
  const result = {};
  const { add, remove } = plan.categories;
  if (add.length || remove.length) {
    const before = savedCategories();
    const gone = new Set(remove);
    const after = [...new Set(before.filter((c) => !gone.has(c)).concat(add.filter((c) => !gone.has(c) || !before.includes(c))))];
    result.categories = after;
    changes.push(shopChange('categories', 'categories', before, after));
  }
  const settings = plan.shop.get(SHOP_KEYS.settings);
  if (settings) {
    const next = { ...appSettings };
    for (const [field, value] of Object.entries(settings)) {
      if (value === null) delete next[field];
      else next[field] = value;
      changes.push(shopChange('settings', field, appSettings[field], value));
    }
    result.settings = next;
  }
  const ad = plan.shop.get(SHOP_KEYS.adText);
  if (ad && 'adText' in ad) {
    result.adText = ad.adText === null ? '' : String(ad.adText);
    changes.push(shopChange('adText', 'adText', storedAdText(), result.adText));
  }
  return { changes, result };
}

function writeShop(result) {
  if (result.categories) saveCategories(result.categories);
  if (result.settings) {
    settingsModule.replaceSettingsInMemory(result.settings);
    saveSettingsLocal();
  }
  if ('adText' in result) saveAdText(result.adText);
}

/**
 * Applies a merge plan (core/sync/merge.js). `pictures`: the pictures the
 * plan names, as data URLs by their value. `words`: who the changes came
 * from. Resolves once stored and announced.
 */
export async function applyPlan(plan, pictures, words) {
  const shop = shopAfter(plan);
  if (!plan.products.size && !shop.changes.length) return;
  await changeProducts({
    op: 'sync',
    words,
    extra: shop.changes,
    change: (keep) => changeProductsList(plan, pictures, keep),
    write: ({ touched, removed }) => (removed ? saveAll(products) : saveChanges(touched)),
    stored: () => writeShop(shop.result),
    said: { categories: true, settings: !!shop.result.settings, adText: 'adText' in shop.result },
  });
}
