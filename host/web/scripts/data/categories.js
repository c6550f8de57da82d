// The category list: the names saved on their own (a category may have no
// product yet) joined with those the products use. Adding, renaming and
// removing a category go through here, and the views are told.

import { products } from './store.js';
import { faCollator } from '../core/text/format.js';
import { productCategory } from '../core/product/product.js';
import { storedCategoryText, saveCategoryText, saveAll } from './storage.js';
import { changeProducts } from './product-changes.js';
import { announce } from './changes.js';
import { shopChange } from '../core/history/change-set.js';
import { logShopChange } from './shop-changes.js';

function cleanNames(list) {
  return list.map((c) => String(c).trim()).filter((c) => c !== '');
}

export function savedCategories() {
  try {
    const parsed = JSON.parse(storedCategoryText() || '[]');
    return Array.isArray(parsed) ? cleanNames(parsed) : [];
  } catch (e) {
    return [];
  }
}

export function saveCategories(a) {
  saveCategoryText(JSON.stringify([...new Set(cleanNames(a))]));
}

// Saved categories joined with those in use, in Persian collation order.
export function categories() {
  const all = new Set(savedCategories());
  for (const p of products) {
    const c = productCategory(p);
    if (c) all.add(c);
  }
  return [...all].sort(faCollator.compare);
}

// Every category in use is saved too (start-up tidies so).
export function keepCategoriesInUse() {
  saveCategories(savedCategories().concat(products.map(productCategory)));
}

function categoryListChange(before, after) {
  return shopChange('categories', 'categories', before, after);
}

export function addCategory(name) {
  const before = savedCategories();
  saveCategories([...before, name]);
  logShopChange({ op: 'category-add', words: '«' + name + '»', changes: [categoryListChange(before, savedCategories())], said: { categories: true } });
}

/**
 * Renames a category; its products move with it, in one write. The saved
 * list is written first: when localStorage refuses it, nothing changed.
 * When the products' write fails, memory and the saved list keep the old
 * name. Either way the views are told, and the error is thrown on.
 */
export async function renameCategory(oldName, newName) {
  const savedBefore = savedCategories();
  const saved = savedBefore.map((c) => (c === oldName ? newName : c));
  if (!savedBefore.includes(oldName)) saved.push(newName);
  try {
    saveCategories(saved);
  } catch (e) {
    announce({ categories: true, failed: true });
    throw e;
  }
  await changeProducts({
    op: 'category-rename',
    words: '«' + oldName + '» به «' + newName + '»',
    extra: [categoryListChange(savedBefore, saved)],
    change: (keep) => {
      for (const p of products) {
        if (p.category !== oldName) continue;
        keep(p);
        p.category = newName;
      }
    },
    write: async () => {
      try {
        await saveAll(products);
      } catch (e) {
        saveCategories(savedBefore);
        throw e;
      }
    },
    said: { categories: true },
  });
}

// Only a category without products is removed (the caller has asked).
export function removeCategory(name) {
  const before = savedCategories();
  saveCategories(before.filter((c) => c !== name));
  logShopChange({ op: 'category-remove', words: '«' + name + '»', changes: [categoryListChange(before, savedCategories())], said: { categories: true } });
}

export function productsInCategory(name) {
  return products.filter((p) => p.category === name).length;
}
