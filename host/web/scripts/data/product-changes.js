// The one way the products change: memory first, then one write, and when
// the write fails memory goes back to what is stored (nothing half-done);
// either way the views are told once (changes.js).

import { products, setProducts } from './store.js';
import { restoreRecord } from '../core/product/product.js';
import { announce } from './changes.js';
import { cancelDescriptionSave } from './description-saves.js';
import { forgetPicture } from './pictures.js';

/**
 * Runs one change of the products.
 *   change(keep)  alters memory: records in place (after keep(p) for each,
 *                 so they can be put back) and the list through store.js;
 *                 returns what write() needs
 *   write(result) stores it
 *   stored(result) runs once it is stored, before the views hear of it
 *   said          what the announcement carries besides `products` (or a
 *                 function of change()'s result that gives it)
 * Resolves with change()'s result; rejects with the write's error once
 * memory is as the storage has it.
 */
export async function changeProducts({ change, write, stored = () => {}, said = {} }) {
  const listBefore = products.slice();
  const kept = new Map();
  const keep = (p) => {
    if (!kept.has(p)) kept.set(p, { ...p });
  };
  const result = change(keep);
  if (typeof said === 'function') said = said(result);
  try {
    await write(result);
  } catch (e) {
    for (const [p, copy] of kept) restoreRecord(p, copy);
    setProducts(listBefore);
    const { removed, ...same } = said;
    announce({ ...same, products: true, failed: true });
    throw e;
  }
  stored(result);
  const removed = said.removed || [];
  // A description save still pending would write a removed product back.
  for (const id of removed) {
    cancelDescriptionSave(id);
    forgetPicture(id);
  }
  announce({ products: true, ...said });
  return result;
}
