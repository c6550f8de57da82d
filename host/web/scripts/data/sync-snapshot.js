// The shop whole in the folder, now and then, so that a PC joining does not
// read years of changes: every product (pictures by their files), the
// categories, settings and ad text, the field states, and how far each
// PC's changes are in it. One checked entry, written whole and renamed.

import { entryBytes, readEntries } from '../core/sync/checked-lines.js';
import { snapshotName, temporaryName } from '../core/sync/folder-names.js';
import { ENTRY_VERSION } from '../core/sync/merge.js';
import { products } from './store.js';
import { withPictures } from './pictures.js';
import { appSettings } from './settings.js';
import { savedCategories } from './categories.js';
import { adText } from './ad-text.js';
import { thisDevice, deviceName, stampNow } from './device.js';
import { readWhole, writeWhole } from './sync-host.js';
import { pictureValue } from './sync-pictures.js';
import { syncState } from './sync-state.js';

export async function writeSnapshot(present) {
  const me = thisDevice();
  const whole = await withPictures(products);
  const records = [];
  for (const p of whole) {
    const { id, ...record } = p;
    if (record.imageData) record.imageData = await pictureValue(record.imageData, present, me.id);
    records.push(record);
  }
  const applied = { ...syncState.meta.applied };
  if (syncState.meta.pushedUpto) applied[me.id] = syncState.meta.pushedUpto;
  const snapshot = {
    v: ENTRY_VERSION, kind: 'snapshot', at: stampNow(), device: { id: me.id, name: deviceName() },
    applied, fields: [...syncState.fields].map(([id, s]) => [id, s.k, s.b]),
    products: records, categories: savedCategories(), settings: appSettings, adText: adText(),
  };
  const name = snapshotName(me.id);
  await writeWhole(name, temporaryName(name, me.id), entryBytes(snapshot));
  syncState.meta.entriesSinceSnapshot = 0;
  return snapshot;
}

// A snapshot as read, or null when its file is cut or of another version.
export async function readSnapshot(name) {
  const { entries } = readEntries(await readWhole(name));
  const s = entries[0];
  return s && s.v === ENTRY_VERSION && s.kind === 'snapshot' && Array.isArray(s.products) ? s : null;
}

// The snapshot that holds the most: the one written last.
export async function newestSnapshot(listed, exceptDevice) {
  let best = null;
  for (const file of listed) {
    if (file.device === exceptDevice) continue;
    const s = await readSnapshot(file.name).catch(() => null);
    if (s && (!best || s.at > best.at)) best = s;
  }
  return best;
}
