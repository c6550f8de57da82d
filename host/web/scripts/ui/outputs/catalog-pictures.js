// Pictures for the catalogue and the print document: each product's output
// copy (picture-copies.js), kept beside its picture; one still missing is
// made now and kept, or, while a restore is making it, waited for. The
// stored picture (and every backup) keeps its full size. Here they are also
// held in memory until the picture changes.

import { products } from '../../data/store.js';
import { readPictures, readOutputCopies } from '../../data/storage.js';
import { pictureVersion } from '../../data/pictures.js';
import { carriedPicture, pictureStoredApart } from '../../core/product/picture-field.js';
import { makePictureCopies, goesOutAsItIs } from '../../data/picture-copies.js';
import { makeCopiesNow, copiesUnderWay } from '../../data/thumbnails.js';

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
// Whole pictures read from the store at once, at most (where a copy is
// missing); and how many such batches may wait for their copies at a time.
const OUTPUT_PICTURES_READ_AT_ONCE = 50;
const BATCHES_WAITING_AT_MOST = 3;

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

// The output picture of a stored picture whose copies are made now (`made`,
// copies or null): the copy, or the picture itself where none is smaller or
// none can be made.
function fromCopies(made, source) {
  return made.then((copies) => (copies && copies.output) || source);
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
  // The kept output copies, small, are read in one go; '' in the store: the
  // picture itself goes out.
  const apart = missing.filter((i) => pictureStoredApart(list[i]));
  const kept = apart.length ? await readOutputCopies(apart.map((i) => list[i].id)) : new Map();
  const settling = [];
  const toRead = []; // indexes whose whole picture is needed
  for (const i of missing) {
    const p = list[i];
    let scaled = null;
    if (!pictureStoredApart(p)) scaled = carriedOutput(keys[i]);
    else if (kept.get(p.id)) scaled = Promise.resolve(kept.get(p.id));
    else if (!kept.has(p.id) && copiesUnderWay(p.id)) {
      // A restore is making it: waited for, not made twice.
      const underWay = copiesUnderWay(p.id);
      scaled = fromCopies(underWay.made, underWay.source);
    } else {
      toRead.push(i);
      continue;
    }
    outputPictureCache.set(p.id, { key: keys[i], scaled });
    settling.push(settle(i));
  }
  // The rest a batch at a time: their pictures read from the store, and the
  // copies still missing made at once (a few batches at a time, so that the
  // workers never wait for the store).
  const waitingBatches = [];
  const keeping = []; // the copies made here, until they are stored
  for (let at = 0; at < toRead.length; at += OUTPUT_PICTURES_READ_AT_ONCE) {
    if (waitingBatches.length >= BATCHES_WAITING_AT_MOST) await waitingBatches.shift();
    const batch = toRead.slice(at, at + OUTPUT_PICTURES_READ_AT_ONCE);
    const stored = await readPictures(batch.map((i) => list[i].id));
    // Pictures that go out as they are wait for no copy (idle time makes their thumbnails).
    const sources = new Map();
    for (const i of batch) {
      const { id } = list[i];
      if (!kept.has(id) && stored.has(id) && !goesOutAsItIs(stored.get(id))) sources.set(id, stored.get(id));
    }
    const copies = sources.size ? makeCopiesNow(sources) : null;
    if (copies) keeping.push(copies.kept);
    const batchSettled = [];
    for (const i of batch) {
      const { id } = list[i];
      const source = stored.get(id) || '';
      const scaled = sources.has(id) ? fromCopies(copies.made.get(id), source) : Promise.resolve(source);
      outputPictureCache.set(id, { key: keys[i], scaled });
      batchSettled.push(settle(i));
    }
    waitingBatches.push(Promise.all(batchSettled));
  }
  await Promise.all([...settling, ...waitingBatches, ...keeping]);
  return pictures;
}
