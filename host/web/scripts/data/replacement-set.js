// The change set of a whole replacement (a restore, clearing, a safety copy
// put back): the products matched by key, and the shop's stored texts.

import { products as productsNow } from './store.js';
import { CATEGORY_KEY, AD_TEXT_KEY } from './storage.js';
import { SETTINGS_KEY } from './settings.js';
import { replacementChanges, shopChange } from '../core/history/change-set.js';
import { newChangeSet } from './change-log.js';
import { storedTexts } from './whole-data.js';

// The settings' text without the logo itself, which is named by its size.
function loggedText(key, text) {
  if (key !== SETTINGS_KEY || typeof text !== 'string') return text;
  try {
    const settings = JSON.parse(text);
    if (settings && typeof settings.logoData === 'string' && settings.logoData) settings.logoData = 'logo:' + settings.logoData.length;
    return JSON.stringify(settings);
  } catch (e) {
    return null;
  }
}

// The change set of replacing everything by `products` and the texts of
// `local`: the products by key, the shop's texts as they were and will be.
export function replacementSet(op, words, products, local) {
  const { changes, more } = replacementChanges(productsNow, products);
  const was = storedTexts();
  const shop = [[CATEGORY_KEY, 'categories'], [SETTINGS_KEY, 'settings'], [AD_TEXT_KEY, 'adText']];
  for (const [key, what] of shop) {
    if (key in local && local[key] !== was[key]) changes.push(shopChange(what, what, loggedText(key, was[key]), loggedText(key, local[key])));
  }
  return newChangeSet({ op, words, changes, more });
}
