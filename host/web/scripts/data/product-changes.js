// The one way the products change: memory first, then one write that also
// stores the operation's change set, and when the write fails memory goes
// back to what is stored (nothing half-done); either way the views are told
// once (changes.js), with the change set when it was stored.

import { products, setProducts } from './store.js';
import { restoreRecord } from '../core/product/product.js';
import { recordChanges } from '../core/history/change-set.js';
import { announce } from './changes.js';
import { cancelDescriptionSave } from './description-saves.js';
import { forgetPicture } from './pictures.js';
import { newChangeSet, writeLogged } from './change-log.js';
import { randomKey } from './device.js';
import { whileBusy } from './write-guard.js';

// Records added without a key get one here: every record has its key
// before it is first stored.
function givenKey(p) {
  if (typeof p.key !== 'string' || p.key === '') p.key = randomKey();
  return p.key;
}

// What the change did, field by field: the records kept before it changed,
// and those that came into or went out of the list.
function changesOf(listBefore, kept) {
  const changes = [];
  if (!listChanged(listBefore)) {
    for (const [p, copy] of kept) changes.push(...recordChanges(givenKey(p), copy, p));
    return changes;
  }
  const now = new Set(products);
  const before = new Set(listBefore);
  for (const p of products) {
    if (!before.has(p)) changes.push(...recordChanges(givenKey(p), null, p));
  }
  for (const p of listBefore) {
    if (!now.has(p)) changes.push(...recordChanges(givenKey(p), kept.get(p) || p, null));
  }
  for (const [p, copy] of kept) {
    if (now.has(p) && before.has(p)) changes.push(...recordChanges(givenKey(p), copy, p));
  }
  return changes;
}

function listChanged(listBefore) {
  if (listBefore.length !== products.length) return true;
  for (let i = 0; i < products.length; i++) if (products[i] !== listBefore[i]) return true;
  return false;
}

/**
 * Runs one change of the products.
 *   op, words     the operation's kind and its words (words may be a
 *                 function of change()'s result), for its change set
 *   change(keep)  alters memory: records in place (after keep(p) for each,
 *                 so they can be put back) and the list through store.js;
 *                 returns what write() needs
 *   write(result) stores it
 *   stored(result) runs once it is stored, before the views hear of it
 *   extra         changes of the shop's own values the write makes too
 *   said          what the announcement carries besides `products` (or a
 *                 function of change()'s result that gives it)
 * Resolves with change()'s result; rejects with the write's error once
 * memory is as the storage has it.
 */
export function changeProducts({ op, words = '', extra = [], change, write, stored = () => {}, said = {} }) {
  return whileBusy(() => changeAndWrite({ op, words, extra, change, write, stored, said }));
}

async function changeAndWrite({ op, words, extra, change, write, stored, said }) {
  const listBefore = products.slice();
  const kept = new Map();
  const keep = (p) => {
    if (!kept.has(p)) kept.set(p, { ...p });
  };
  const result = change(keep);
  if (typeof said === 'function') said = said(result);
  const changes = changesOf(listBefore, kept).concat(extra);
  const changeSet = changes.length ? newChangeSet({ op, words: typeof words === 'function' ? words(result) : words, changes }) : null;
  try {
    if (changeSet) await writeLogged(changeSet, () => write(result));
    else await write(result);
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
  announce({ products: true, ...said, changeSet });
  return result;
}
