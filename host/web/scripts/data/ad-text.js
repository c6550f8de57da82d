// The ad text's owner: outputs and backups read it here; the text box writes
// it here. It is stored at each keystroke; its change set is made once the
// typing pauses, from the text before the pause's first keystroke.

import { storedAdText, saveAdText } from './storage.js';
import { shopChange } from '../core/history/change-set.js';
import { logShopChange } from './shop-changes.js';

const CHANGE_SET_PAUSE = 1500;

let pending = null; // { from, timer }

export function adText() {
  return storedAdText();
}

function logPending() {
  if (!pending) return;
  const { from, timer } = pending;
  clearTimeout(timer);
  pending = null;
  const to = storedAdText();
  if (to !== from) logShopChange({ op: 'ad-text', changes: [shopChange('adText', 'adText', from, to)] });
}

// Stores the text (throws when it cannot be stored: nothing changed).
export function setAdText(text) {
  const from = pending ? pending.from : storedAdText();
  saveAdText(text);
  if (pending) clearTimeout(pending.timer);
  pending = { from, timer: setTimeout(logPending, CHANGE_SET_PAUSE) };
}

// The pause is not waited for when the page is hidden or the data go.
export function flushAdTextChange() {
  logPending();
}
