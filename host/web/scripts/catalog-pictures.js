// Pictures for the catalogue and the print document: each product's output
// copy (picture-copies.js), kept beside its picture; one still missing is
// made now and kept. The stored picture (and every backup) keeps its full
// size. Here they are also held in memory until the picture changes.

import { products } from './store.js';
import { readPictures, readOutputCopies } from './storage.js';
import { pictureVersion } from './pictures.js';
import { carriedPicture, pictureStoredApart } from './picture-field.js';
import { makePictureCopies, goesOutAsItIs } from './picture-copies.js';
import { makeCopies } from './thumbnails.js';

// A picture the record still carries (not yet written): its copy is made
// but not kept. The source itself goes out when no copy can be made.
function carriedOutput(source) {
  if (goesOutAsItIs(source)) return Promise.resolve(source);
  return makePictureCopies(source).then((copies) => copies.output || source, () => source);
}

// product id -> { key, scaled: Promise<string> }. The key tells the picture
// without reading it: a picture the record carries is its own key, one in
// the picture store goes by how often it changed.
const outputPictureCache = new Map();
// Pictures read from the store at once, at most.
const OUTPUT_PICTURES_READ_AT_ONCE = 50;

function pictureKey(p) {
  const carried = carriedPicture(p);
  if (carried !== null) return carried;
  if (pictureStoredApart(p)) return 'stored ' + pictureVersion(p.id);
  return p.imageData ? String(p.imageData) : '';
}

// Entries of products no longer in the list would keep their pictures alive.
function dropRemovedProducts() {
  const ids = new Set(products.map((p) => p.id));
  for (const id of outputPictureCache.keys()) if (!ids.has(id)) outputPictureCache.delete(id);
}

// The output pictures of `list`: a map from product id to data URL, products
// without a picture left out. `onProgress(done, total)` follows the work.
// When every picture was made before, it settles without reading the store
// or waiting for a task.
export async function outputPictures(list, onProgress = () => {}) {
  dropRemovedProducts();
  const pictures = new Map();
  const keys = list.map(pictureKey);
  const missing = []; // indexes of pictures still to be made
  const made = [];    // indexes of pictures made before
  list.forEach((p, i) => {
    if (!keys[i]) return;
    const known = outputPictureCache.get(p.id);
    (known && known.key === keys[i] ? made : missing).push(i);
  });
  let done = 0;
  const progress = () => onProgress(++done, list.length);
  list.forEach((p, i) => { if (!keys[i]) progress(); });
  const settle = async (i) => {
    const scaled = await outputPictureCache.get(list[i].id).scaled;
    if (scaled) pictures.set(list[i].id, scaled);
    progress();
  };
  await Promise.all(made.map(settle));
  // The rest in batches: a few output copies (and, where one is missing,
  // the pictures) read from the store at a time.
  for (let at = 0; at < missing.length; at += OUTPUT_PICTURES_READ_AT_ONCE) {
    const batch = missing.slice(at, at + OUTPUT_PICTURES_READ_AT_ONCE);
    const apart = batch.filter((i) => pictureStoredApart(list[i])).map((i) => list[i]);
    const kept = await readOutputCopies(apart.map((p) => p.id));
    // '' in the store: the picture itself goes out.
    const stored = await readPictures(apart.filter((p) => !kept.get(p.id)).map((p) => p.id));
    // Pictures that go out as they are wait for no copy (idle time makes their thumbnails).
    const toMake = apart.filter((p) => !kept.has(p.id) && stored.has(p.id) && !goesOutAsItIs(stored.get(p.id)));
    const madeNow = toMake.length ? makeCopies(toMake, stored) : Promise.resolve(new Map());
    for (const i of batch) {
      const p = list[i];
      let scaled;
      if (!pictureStoredApart(p)) {
        scaled = carriedOutput(keys[i]);
      } else if (kept.get(p.id)) {
        scaled = Promise.resolve(kept.get(p.id));
      } else {
        const source = stored.get(p.id) || '';
        scaled = kept.has(p.id) ? Promise.resolve(source)
          : madeNow.then((made) => (made.get(p.id) && made.get(p.id).output) || source);
      }
      outputPictureCache.set(p.id, { key: keys[i], scaled });
    }
    await Promise.all(batch.map(settle));
  }
  return pictures;
}
