// What a safety copy is made of: the records as stored, each picture by its
// fingerprint, and only the pictures the copies do not hold yet. The
// fingerprints are kept beside the pictures, so a copy of a shop whose
// pictures have not changed reads none of them.

import { readRecordsAndPictureKeys, readPictures, savePictureKeys } from './storage.js';
import { pictureStoredApart, carriedPicture } from '../core/product/picture-field.js';
import { textHash } from '../core/text/text-hash.js';
import { nextTask } from '../core/app/next-task.js';

// A copy that must fingerprint pictures (those kept before fingerprints
// were) reads megabytes of them: in pieces of this many milliseconds, the
// page answering in between.
const HASH_SLICE_MS = 25;

function byId(a, b) {
  return Number(a.id) - Number(b.id);
}

// { records (by id, pictures taken out), keys (a fingerprint or null per
// record), pictures (fingerprint -> picture, those not in `held`) }.
// `held` (a promise of the fingerprints the copies hold) is read meanwhile.
export async function readCopySource(heldRead) {
  const [{ records, keys }, held] = await Promise.all([readRecordsAndPictureKeys(), heldRead]);
  records.sort(byId);
  const toRead = records.filter((p) => pictureStoredApart(p) && !(keys.has(p.id) && held.has(keys.get(p.id))));
  const read = toRead.length ? await readPictures(toRead.map((p) => p.id)) : new Map();
  const pictures = new Map();
  const madeKeys = new Map();
  const copyKeyOf = (p) => {
    const carried = carriedPicture(p);
    if (carried !== null) {
      const key = textHash(carried);
      if (!held.has(key)) pictures.set(key, carried);
      return key;
    }
    if (!pictureStoredApart(p)) return null;
    if (!read.has(p.id)) return held.has(keys.get(p.id)) ? keys.get(p.id) : null;
    // Read now. Its stored fingerprint was written with it, in the same
    // transaction, so it stands; only a picture without one (kept before
    // fingerprints were) is fingerprinted, and its fingerprint kept.
    const picture = read.get(p.id);
    const key = keys.has(p.id) ? keys.get(p.id) : textHash(picture);
    if (!keys.has(p.id)) madeKeys.set(p.id, { picture, key });
    if (!held.has(key)) pictures.set(key, picture);
    return key;
  };
  const copyKeys = [];
  let sliceEnd = performance.now() + HASH_SLICE_MS;
  for (const p of records) {
    if (performance.now() > sliceEnd) {
      await nextTask();
      sliceEnd = performance.now() + HASH_SLICE_MS;
    }
    copyKeys.push(copyKeyOf(p));
  }
  await savePictureKeys(madeKeys);
  return {
    records: records.map((p, i) => (copyKeys[i] || pictureStoredApart(p) ? { ...p, imageData: '' } : p)),
    keys: copyKeys,
    pictures,
  };
}
