// Replacing all of the shop's data at once: a restore from a backup file,
// and clearing everything.

import { DEFAULT_SETTINGS, SETTINGS_KEY, settingsFromText } from './settings.js';
import { CATEGORY_KEY, AD_TEXT_KEY } from './storage.js';
import { replaceWholeData } from './whole-data.js';
import { withSafetyCopy, takeSafetyCopy } from './safety-copies.js';
import { adoptReplacedData } from './load.js';
import { dropSafetyCopiesBut } from './safety-copy-store.js';
import { prepareCopies } from './thumbnails.js';
import { carriedPicture } from '../core/product/picture-field.js';
import { announce } from './changes.js';
import { SAFETY_REASON_WORDS } from '../core/safety/safety-reasons.js';
import { giveKeys } from './product-keys.js';
import { RATES_KEY, PRICE_RULES_KEY } from './pricing.js';
import { writeLogged } from './change-log.js';
import { replacementSet } from './replacement-set.js';



function cleanCategoryText(names) {
  return JSON.stringify([...new Set(names.map((c) => String(c).trim()).filter((c) => c !== ''))]);
}

/**
 * Replaces the products and categories (and, with `withSettings`, the
 * store settings and ad text the file carries) by a checked backup file's,
 * after a safety copy of the current data, in one replacement; then the
 * page shows them. file: { products, categories (or null), settings, adText }.
 * reason: the safety copy's reason code. Resolves with the safety copy's id.
 *
 * The pictures' copies (the list's thumbnails, the outputs' pictures) are
 * made in the workers from the start, while the safety copy is taken and the
 * products written, and stored once the products are; the restore ends when
 * every one is stored, so that no output has to make them.
 * onProgress(done, total) follows them. A page closed before they are all
 * stored keeps the restored products; the copies still missing are made
 * after the next start.
 */
export async function restoreAll(file, { withSettings = false, reason = 'restore', onProgress } = {}) {
  const { products } = file;
  const local = {
    [CATEGORY_KEY]: cleanCategoryText(file.categories || products.map((p) => p.category).filter((c) => c != null && c !== '')),
  };
  if (withSettings && file.settings) local[SETTINGS_KEY] = JSON.stringify(settingsFromText(JSON.stringify(file.settings)));
  if (withSettings && file.adText !== null) local[AD_TEXT_KEY] = file.adText;
  // Taken before the write, which lets go of the pictures the records carry.
  const pictures = new Map();
  for (const p of products) if (carriedPicture(p) !== null) pictures.set(p.id, carriedPicture(p));
  const copies = prepareCopies(pictures);
  giveKeys(products);
  const changeSet = replacementSet(reason === 'restore' ? 'restore' : 'undo', SAFETY_REASON_WORDS[reason] || '', products, local);
  let copyId;
  try {
    ({ copyId } = await withSafetyCopy(reason, () => writeLogged(changeSet, () => replaceWholeData({ products, local }))));
  } catch (e) {
    copies.cancel();
    throw e;
  }
  // From here the list and the outputs wait for these copies.
  copies.register();
  adoptReplacedData(products, changeSet);
  await copies.keep(onProgress);
  announce({ thumbs: true });
  return copyId;
}

// Everything goes: products, categories, settings and ad text, after one
// safety copy of them; then the older copies go, so that this copy is the
// one thing the browser still holds of the shop (the folder backup, when one
// is set, keeps the data outside the browser too). Resolves with the copy's
// id (0 when the user went on without one). Rejects with the first failure;
// `copiesFailed` on the error says the data went but the older copies stayed.
export async function clearAll() {
  const copyId = await takeSafetyCopy('clear');
  const local = { [CATEGORY_KEY]: '[]', [SETTINGS_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS }), [AD_TEXT_KEY]: '', [RATES_KEY]: null, [PRICE_RULES_KEY]: null };
  const changeSet = replacementSet('clear', '', [], local);
  await writeLogged(changeSet, () => replaceWholeData({ products: [], local, afterward: { keepCopy: copyId } }));
  adoptReplacedData([], changeSet);
  try {
    await dropSafetyCopiesBut(copyId);
  } catch (e) {
    e.copiesFailed = true;
    throw e;
  }
  return copyId;
}
