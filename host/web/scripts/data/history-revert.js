// «بازگرداندن این تغییر»: one change set's fields put back as they were,
// as a new change set. Fields a later change touched again are named
// first, and the caller asks the user.

import { products, appendProduct, nextId, setProducts } from './store.js';
import { saveChanges, saveAll } from './storage.js';
import { changeProducts } from './product-changes.js';
import { laterChangeSets } from './change-log.js';
import { laterTouches, revertPlan } from '../core/history/change-revert.js';
import { SHOP_KEYS, shopChange } from '../core/history/change-set.js';
import { newRecord } from '../core/product/product-record.js';
import { stockOf } from '../core/product/product.js';
import { appSettings, saveSettings } from './settings.js';
import { savedCategories, saveCategories } from './categories.js';
import { setAdText } from './ad-text.js';
import { logShopChange } from './shop-changes.js';
import { nowIso } from '../core/text/format.js';

// The later changes of the same fields: [{ set, change }].
export async function laterChangesOf(entry) {
  return laterTouches(entry, await laterChangeSets(entry.keys, entry.at));
}

function putFields(p, fields) {
  Object.assign(p, fields);
  if ('status' in fields) p.stock = stockOf(p.status);
  p.updatedAt = nowIso();
}

function revertProducts(plan, words) {
  const byKey = new Map(products.map((p) => [p.key, p]));
  return changeProducts({
    op: 'revert',
    words,
    change: (keep) => {
      const touched = [];
      let removedAny = false;
      for (const [key, { exists, fields }] of plan.products) {
        const p = byKey.get(key);
        if (exists === false) {
          if (p) removedAny = true;
          continue;
        }
        if (p) {
          keep(p);
          putFields(p, fields);
          touched.push(p);
        } else if (exists === true) {
          const back = newRecord(fields, { id: nextId() });
          back.key = key;
          putFields(back, {});
          appendProduct(back);
          touched.push(back);
        }
      }
      if (removedAny) {
        const going = new Set([...plan.products].filter(([, v]) => v.exists === false).map(([key]) => key));
        setProducts(products.filter((p) => !going.has(p.key)));
      }
      return { touched, removedAny };
    },
    write: ({ touched, removedAny }) => (removedAny ? saveAll(products) : saveChanges(touched)),
    said: { categories: true },
  });
}

function revertShop(plan, words) {
  const settings = plan.shop.get(SHOP_KEYS.settings);
  if (settings) {
    const next = { ...appSettings };
    for (const [field, value] of Object.entries(settings)) {
      // A logo is kept in the history by its size only.
      if (field === 'logoData' && typeof value === 'string' && value.startsWith('logo:')) continue;
      if (value === null) delete next[field];
      else next[field] = value;
    }
    saveSettings(next);
  }
  const categories = plan.shop.get(SHOP_KEYS.categories);
  if (categories && Array.isArray(categories.categories)) {
    const before = savedCategories();
    saveCategories(categories.categories);
    logShopChange({ op: 'revert', words, changes: [shopChange('categories', 'categories', before, savedCategories())], said: { categories: true } });
  }
  const ad = plan.shop.get(SHOP_KEYS.adText);
  if (ad && 'adText' in ad) setAdText(ad.adText === null ? '' : ad.adText);
}

/**
 * Puts `entry` back. Resolves with { skipped }: the fields that could not
 * come back (a picture, which the history names only by its fingerprint).
 */
export async function revertChangeSet(entry, words) {
  const plan = revertPlan(entry);
  if (plan.products.size) await revertProducts(plan, words);
  if (plan.shop.size) revertShop(plan, words);
  return { skipped: plan.skipped };
}
