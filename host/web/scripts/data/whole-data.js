// The shop's whole data as one thing: the products with their full pictures,
// and the stored texts of the category list, the store settings and the ad
// text. Read for safety copies and backups; replaced at once by restores.
//
// A replacement writes the products in one transaction and the texts in
// localStorage, which no transaction covers. So the texts go first into a
// journal; they are put in place once the products are written, or at the
// next start-up if the page was closed in between and the database shows
// the new products. The page thus ends with the old data or the new, whole.

import { readAll, saveAll, CATEGORY_KEY, AD_TEXT_KEY } from './storage.js';
import { SETTINGS_KEY } from './settings.js';
import { RATES_KEY, PRICE_RULES_KEY } from './pricing.js';
import { guardWriteNow } from './write-guard.js';
import { textHash } from '../core/text/text-hash.js';

// The currency rates and pricing rules are the shop's too: a safety copy
// keeps them, and putting one back or clearing replaces them.
export const WHOLE_DATA_KEYS = [CATEGORY_KEY, SETTINGS_KEY, AD_TEXT_KEY, RATES_KEY, PRICE_RULES_KEY];
const JOURNAL_KEY = 'tovrelin_replacing_v1';

// The fields that tell two product lists apart; pictures are left out, as
// they may be stored apart from the records.
const FINGERPRINT_FIELDS = ['id', 'sku', 'name', 'description', 'category', 'price', 'discountPrice', 'status', 'updatedAt'];

function byId(a, b) {
  return Number(a.id) - Number(b.id);
}

export function productsFingerprint(list) {
  const rows = list.slice().sort(byId).map((p) => JSON.stringify(FINGERPRINT_FIELDS.map((f) => p[f])));
  return list.length + ':' + textHash(rows.join('\n'));
}

// { products (by id, each with its full picture), local: key -> stored text or null }
export async function storedWholeData() {
  // readAll puts each picture stored apart back in its record.
  const products = (await readAll()).sort(byId);
  return { products, local: storedTexts() };
}

// The stored texts that go with the products: key -> text or null.
export function storedTexts() {
  const local = {};
  for (const key of WHOLE_DATA_KEYS) local[key] = localStorage.getItem(key);
  return local;
}

function putLocal(local) {
  for (const [key, value] of Object.entries(local)) {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  }
}

function settleJournal(local) {
  try {
    putLocal(local);
    localStorage.removeItem(JOURNAL_KEY);
  } catch (e) {
    // Out of room: the journal itself is the largest text; without it the
    // texts fit where they fitted before.
    localStorage.removeItem(JOURNAL_KEY);
    putLocal(local);
  }
}

// Replaces the products with `products` and the stored texts named in
// `local` (key -> text, or null to remove it); keys not named stay.
// `afterward` names follow-up work recorded in the journal too.
export async function replaceWholeData({ products, local = {}, afterward = null }) {
  const journal = JSON.stringify({ local, afterward, expect: productsFingerprint(products) });
  guardWriteNow(() => localStorage.setItem(JOURNAL_KEY, journal));
  try {
    await saveAll(products);
  } catch (e) {
    localStorage.removeItem(JOURNAL_KEY);
    throw e;
  }
  settleJournal(local);
}

// At start-up: finishes a replacement that the page did not live to finish.
// Resolves with its `afterward` when the new products were written, else null.
export async function finishInterruptedReplace() {
  const text = localStorage.getItem(JOURNAL_KEY);
  if (text === null) return null;
  let journal = null;
  try {
    journal = JSON.parse(text);
  } catch (e) {
    journal = null;
  }
  if (!journal || typeof journal.local !== 'object' || journal.local === null) {
    localStorage.removeItem(JOURNAL_KEY);
    return null;
  }
  const written = productsFingerprint(await readAll()) === journal.expect;
  if (written) settleJournal(journal.local);
  else localStorage.removeItem(JOURNAL_KEY);
  return written ? journal.afterward : null;
}
