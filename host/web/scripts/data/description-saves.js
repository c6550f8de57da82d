// Descriptions typed in the list's rows: the text goes into memory at once,
// into the rescue list in localStorage at once (a browser closed whole runs
// no page-hide handler), and into the database 450 ms after the last
// keystroke, one timer per product. Pending saves are written at once when
// the page is hidden or the data go to another window
// (flushDescriptionSaves).
//
// Text typed while another window holds the data cannot be written here:
// it is held, shown in its box as not saved, and saved when this window
// takes the data back.

import { products } from './store.js';
import { nowIso } from '../core/text/format.js';
import { saveOne } from './storage.js';
import { announce } from './changes.js';
import { writesAreAllowed } from './write-guard.js';
import { keepForRescue, forgetRescued } from './description-rescue.js';
import { fieldLimit, boundProblemText } from '../core/product/product-record.js';
import { recordChanges } from '../core/history/change-set.js';
import { newChangeSet, writeLogged } from './change-log.js';

const DESCRIPTION_SAVE_DELAY = 450;

const timers = new Map(); // id -> { timer, save, product }
const held = new Map(); // id -> { description, name }
// The text each product held before its pending typing, for its change set.
const before = new Map(); // id -> description

// A text past the record's bound is refused before it reaches memory.
function boundError(text) {
  const limit = fieldLimit('description');
  if (text.length <= limit) return null;
  return new Error(boundProblemText({ field: 'description', kind: 'long', length: text.length, limit }) + '؛ ذخیره نشد.');
}

function writeDescription(product) {
  const from = before.has(product.id) ? before.get(product.id) : product.description;
  const changes = recordChanges(product.key, { description: from }, { description: product.description });
  if (!changes.length) return saveOne(product);
  const set = newChangeSet({ op: 'description', words: '«' + product.name + '»', changes });
  return writeLogged(set, () => saveOne(product)).then(() => set);
}

function hold(product, text) {
  held.set(product.id, { description: text, name: product.name == null ? '' : String(product.name) });
  announce({ held: product.id });
}

export function isDescriptionHeld(id) {
  return held.has(id);
}

export function heldDescriptionCount() {
  return held.size;
}

/**
 * Sets the product's description now and writes it after the delay.
 * saved(ok, error) is told how the write went (not when a later keystroke,
 * a removal or a replaced list made it needless).
 */
export function queueDescriptionSave(id, text, saved = () => {}) {
  const product = products.find((p) => p.id === id);
  if (!product) return;
  const tooLong = boundError(text);
  if (tooLong) {
    saved(false, tooLong);
    return;
  }
  if (!before.has(id)) before.set(id, product.description == null ? '' : product.description);
  product.description = text;
  cancelDescriptionSave(id);
  if (!writesAreAllowed()) {
    hold(product, text);
    return;
  }
  try {
    keepForRescue([{ id, description: text }]);
  } catch (e) {
    // No room in localStorage: the delayed save below still runs.
  }
  const save = () => {
    timers.delete(id);
    // The data went to another window after the keystroke: the text waits
    // here for them to come back.
    if (!writesAreAllowed()) {
      hold(product, product.description);
      return Promise.resolve(false);
    }
    // A product removed, or a list replaced by restore or clearing, must not
    // come back through a late save.
    if (!products.includes(product)) return Promise.resolve(false);
    product.updatedAt = nowIso();
    const description = product.description;
    return writeDescription(product).then((changeSet) => {
      if (product.description === description) before.delete(id);
      else before.set(id, description);
      forgetRescued([{ id, description }]);
      announce({ description: id, changeSet: changeSet || null });
      saved(true);
      return true;
    }, (e) => {
      saved(false, e);
      return false;
    });
  };
  timers.set(id, { timer: setTimeout(save, DESCRIPTION_SAVE_DELAY), save, product });
}

// After the list was read again from what another window stored: the texts
// held here go back into the records shown.
export function showHeldDescriptions() {
  for (const [id, { description }] of held) {
    const product = products.find((p) => p.id === id);
    if (product) product.description = description;
  }
}

// This window holds the data again: each held text is queued for its save.
// Returns the held texts whose product was removed meanwhile, [{ id, name,
// description }], which cannot be saved.
export function saveHeldDescriptions() {
  const lost = [];
  const entries = [...held];
  held.clear();
  for (const [id, entry] of entries) {
    if (products.some((p) => p.id === id)) queueDescriptionSave(id, entry.description);
    else lost.push({ id, ...entry });
  }
  if (entries.length) announce({ held: null });
  return lost;
}

export function cancelDescriptionSave(id) {
  const pending = timers.get(id);
  if (pending) clearTimeout(pending.timer);
  timers.delete(id);
}

export function cancelAllDescriptionSaves() {
  for (const { timer } of timers.values()) clearTimeout(timer);
  timers.clear();
  held.clear();
  before.clear();
}

// The descriptions still waiting for their save: [{ id, description }].
export function pendingDescriptions() {
  return [...timers.values()]
    .filter(({ product }) => products.includes(product))
    .map(({ product }) => ({ id: product.id, description: product.description }));
}

// Writes every pending description now; resolves, once all are written or
// reported, with the ones written: [{ id, description }].
export function flushDescriptionSaves() {
  const pending = [...timers.values()];
  for (const { timer } of pending) clearTimeout(timer);
  return Promise.all(pending.map(({ save, product }) => {
    const description = product.description;
    return save().then((ok) => (ok ? { id: product.id, description } : null));
  })).then((written) => written.filter(Boolean));
}

// The page is being hidden or closed: pending descriptions are written at
// once (each is in the rescue list already, in case the page is gone before
// the database write lands).
export function savePendingNow() {
  if (!pendingDescriptions().length) return;
  flushDescriptionSaves();
}
