// Change sets of the shop's own values (settings, categories, the ad text),
// which live in localStorage: the value is written first, then its change
// set is stored, and the views are told once with it.

import { newChangeSet, storeChangeSet } from './change-log.js';
import { announce } from './changes.js';

/**
 * Records `changes` (shopChange entries) as one operation and tells the
 * views, with `said` besides. A change set that cannot be stored leaves the
 * value as written: the history misses one entry, the shop loses nothing.
 */
export function logShopChange({ op, words = '', changes, said = {} }) {
  const changeSet = changes.length ? newChangeSet({ op, words, changes }) : null;
  if (changeSet) storeChangeSet(changeSet).catch((e) => console.error(e));
  announce({ ...said, changeSet });
  return changeSet;
}
