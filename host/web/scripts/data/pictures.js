// The products' pictures as the page sees them. Once written, a picture sits
// in the picture store and the record carries the mark PICTURE_STORED; the
// whole picture is read only when something needs it (the editor, an
// output, a backup). The list shows thumbnails, held here in memory.

import { carriedPicture, pictureStoredApart, recordWithPicture } from '../core/product/picture-field.js';
import { readPictures } from './storage.js';

const thumbs = new Map();   // product id -> { type, bytes }, or null when none can be made
const versions = new Map(); // product id -> how often its picture changed since the list was loaded
let listGeneration = 0;     // how often the whole list was replaced

// The product's whole picture as a data URL, or '' when it has none.
export async function pictureOf(p) {
  if (!p || !p.imageData) return '';
  const carried = carriedPicture(p);
  if (carried !== null) return carried;
  if (!pictureStoredApart(p)) return String(p.imageData);
  const found = await readPictures([p.id]);
  return found.has(p.id) ? found.get(p.id) : '';
}

// The products whole, in the same order: a product whose picture is stored
// apart comes as a copy with the picture in its field's place (so the same
// fields in the same order); the others are the records themselves. All
// pictures are read in one transaction.
export async function withPictures(list) {
  const ids = list.filter(pictureStoredApart).map((p) => p.id);
  if (!ids.length) return list.slice();
  const found = await readPictures(ids);
  return list.map((p) => (pictureStoredApart(p) ? recordWithPicture(p, found.has(p.id) ? found.get(p.id) : '') : p));
}

// The thumbnail of a product's stored picture: undefined while none has been
// made, null when none can be made.
export function thumbOf(id) {
  return thumbs.get(id);
}

export function rememberThumbs(map) {
  for (const [id, thumb] of map) thumbs.set(id, thumb);
}

export function rememberThumb(id, thumb) {
  thumbs.set(id, thumb);
}

// Counts changes of the picture itself (not of its thumbnail), so that a
// row showing the old picture is drawn again.
// After the whole list was replaced every picture counts as changed.
export function pictureVersion(id) {
  return listGeneration + '.' + (versions.get(id) || 0);
}

// A product got a new picture; its thumbnail, when one was made with it.
export function pictureChanged(id, thumb) {
  versions.set(id, (versions.get(id) || 0) + 1);
  if (thumb) thumbs.set(id, thumb);
  else thumbs.delete(id);
}

export function forgetPicture(id) {
  pictureChanged(id, null);
}

// The whole list was replaced: no thumbnail in memory belongs to it.
export function forgetAllPictures() {
  listGeneration++;
  versions.clear();
  thumbs.clear();
}
