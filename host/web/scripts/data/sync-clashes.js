// The clashes sync found, and the user's pick of the other side: a new
// change of this PC (so it goes out and settles the field on every PC),
// or, for a product removed on one PC and changed on another, the product
// brought back from what the history kept of it.

import { products, appendProduct, nextId } from './store.js';
import { saveChanges } from './storage.js';
import { changeProducts } from './product-changes.js';
import { readChangeSets } from './change-log.js';
import { appSettings, saveSettings } from './settings.js';
import { setAdText } from './ad-text.js';
import { EXISTS, SHOP_KEYS } from '../core/history/change-set.js';
import { newRecord } from '../core/product/product-record.js';
import { stockOf } from '../core/product/product.js';
import { syncState, settleClash, saveSyncState } from './sync-state.js';
import { pictureData, isPictureFile } from './sync-pictures.js';
import { listFolder } from './sync-host.js';
import { sortListing } from '../core/sync/folder-names.js';

export function clashes() {
  return [...syncState.clashes.values()].sort((a, b) => (a.sides[1].at < b.sides[1].at ? 1 : -1));
}

// What the history last knew of a removed product: the fields its removal
// listed.
async function lastKnownRecord(key) {
  for (const set of await readChangeSets({ key, limit: 50 })) {
    const gone = set.changes.find((c) => c.key === key && c.field === EXISTS && c.from === true && c.to === false);
    if (!gone) continue;
    const fields = {};
    for (const c of set.changes) {
      if (c.key === key && c.field !== EXISTS && c.field !== 'imageData' && c.from !== null) fields[c.field] = c.from;
    }
    return fields;
  }
  return null;
}

async function valueToWrite(value) {
  if (!isPictureFile(value)) return value;
  const present = sortListing(await listFolder()).pictures;
  return (await pictureData(value, present)) || '';
}

async function pickProductValue(clash, value) {
  const value2 = await valueToWrite(value);
  const here = products.find((p) => p.key === clash.key);
  const back = here ? null : await lastKnownRecord(clash.key);
  if (!here && !back) throw new Error('این کالا دیگر در هیچ رایانه‌ای نیست و چیزی از آن در تاریخچه نمانده است.');
  await changeProducts({
    op: 'clash',
    words: here ? '' : 'بازگرداندن کالای حذف‌شده',
    change: (keep) => {
      let p = here;
      if (p) keep(p);
      else {
        p = newRecord(back, { id: nextId() });
        p.key = clash.key;
        appendProduct(p);
      }
      if (value2 === null) delete p[clash.field];
      else p[clash.field] = value2;
      if (clash.field === 'status') p.stock = stockOf(p.status);
      return [p];
    },
    write: (touched) => saveChanges(touched),
    said: { categories: true },
  });
}

/**
 * Makes side `index` of the clash the value (a new change), and marks the
 * clash settled.
 */
export async function pickClashSide(id, index) {
  const clash = syncState.clashes.get(id);
  if (!clash) return;
  const { value } = clash.sides[index];
  if (clash.key === SHOP_KEYS.settings) saveSettings({ ...appSettings, [clash.field]: value }, { op: 'clash' });
  else if (clash.key === SHOP_KEYS.adText) setAdText(value === null ? '' : String(value));
  else await pickProductValue(clash, value);
  settleClash(id);
  await saveSyncState();
}
