// One product at a time, as the editor and the list's remove button change
// them.

import { appendProduct, takeOutProduct, nextId } from './store.js';
import { nowIso } from '../core/text/format.js';
import { applyEdit } from '../core/product/product-edit.js';
import { saveOne, deleteOne } from './storage.js';
import { pictureChanged } from './pictures.js';
import { changeProducts } from './product-changes.js';
import { newRecord } from '../core/product/product-record.js';

/**
 * Saves the editor's form (see applyEdit) into `record`, or into a new
 * product when record is null. A new product starts with `startPicture`
 * ({ name, data }, the picture of a product removed elsewhere whose editor
 * was still open). `copies` are those of the form's new picture. Resolves
 * with the stored record; on a failed write memory stays as stored.
 */
export async function saveProduct(record, form, { copies = null, startPicture = null } = {}) {
  return changeProducts({
    op: record ? 'edit' : 'add',
    words: (p) => '«' + p.name + '»',
    change: (keep) => {
      if (record) keep(record);
      const before = record ? { ...record } : null;
      const p = record || newRecord(startPicture ? { imageName: startPicture.name, imageData: startPicture.data } : {}, { id: nextId() });
      applyEdit(p, form, before, nowIso());
      if (!record) appendProduct(p);
      return p;
    },
    write: (p) => saveOne(p, form.picture ? copies : null),
    stored: (p) => {
      if (form.picture) pictureChanged(p.id, copies && copies.thumb);
    },
    said: { categories: true },
  });
}

export async function removeProduct(p) {
  await changeProducts({
    op: 'remove',
    words: '«' + p.name + '»',
    change: () => takeOutProduct(p),
    write: () => deleteOne(p.id),
    said: { removed: [p.id] },
  });
}
