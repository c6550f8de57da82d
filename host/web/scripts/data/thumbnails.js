// Keeping each stored picture's copies (the list's thumbnail and the
// outputs' picture, see picture-copies.js) beside it. Pictures chosen in the
// editor get theirs at once; a restore makes its pictures' copies while it
// runs, and an output those it needs at its press (prepareCopies,
// makeCopiesNow); others (after an upgrade, or where a copy could not be
// kept) are made in idle moments, those the list is waiting for first, then
// the output copies still missing.

import { products } from './store.js';
import { pictureStoredApart } from '../core/product/picture-field.js';
import { readPictures, saveCopies, outputCopyIds } from './storage.js';
import { thumbOf, rememberThumb, pictureVersion } from './pictures.js';
import { makePictureCopies, hurryPictureCopies } from './picture-copies.js';

const COPIES_BATCH = 12; // pictures read in one transaction
// Copies made at once are kept in transactions of this many, as they come.
const KEEP_BATCH = 50;

// Products waiting for a thumbnail, the most wanted last; and, per id, the
// callers waiting for it.
const queue = [];
const waiting = new Map(); // id -> [resolve]
let running = false;

// Copies being made at once (not in idle time), by product id:
// { made: Promise<copies or null>, kept: Promise } (kept: stored, or given up).
const underWay = new Map();

function whenIdle() {
  return new Promise((resolve) => {
    if (window.requestIdleCallback) requestIdleCallback(resolve, { timeout: 1000 });
    else setTimeout(resolve, 0);
  });
}

function settle(id) {
  const callers = waiting.get(id);
  waiting.delete(id);
  if (callers) for (const resolve of callers) resolve(thumbOf(id) || null);
}

// Products whose stored picture has a thumbnail but no output copy yet.
const lackingOutputCopy = new Set();

function needsCopies(p) {
  if (!pictureStoredApart(p) || underWay.has(p.id)) return false;
  const thumb = thumbOf(p.id);
  return thumb === undefined || (thumb !== null && lackingOutputCopy.has(p.id));
}

// The next few products still needing a thumbnail, most wanted first. Those
// whose copies are being made at once wait for them instead.
function nextBatch() {
  const batch = [];
  const seen = new Set();
  while (queue.length && batch.length < COPIES_BATCH) {
    const p = queue.pop();
    if (seen.has(p.id)) continue;
    seen.add(p.id);
    const atOnce = underWay.get(p.id);
    if (atOnce) atOnce.kept.then(() => settle(p.id));
    else if (needsCopies(p)) batch.push(p);
    else settle(p.id);
  }
  return batch;
}

// Makes and keeps the copies of the given products' stored pictures (read
// before into `pictures`, a Map by id). Resolves with a Map from id to the
// copies, or null where the picture cannot be decoded (shown whole then,
// tried again at the next start).
export async function makeCopies(list, pictures) {
  const versions = new Map(list.map((p) => [p.id, pictureVersion(p.id)]));
  const unchanged = (p) => pictureStoredApart(p) && pictureVersion(p.id) === versions.get(p.id);
  const result = new Map();
  const made = [];
  await Promise.all(list.map(async (p) => {
    const source = pictures.get(p.id);
    try {
      if (typeof source !== 'string') throw new Error('no stored picture');
      const copies = await makePictureCopies(source);
      made.push({ p, id: p.id, source, key: copies.key, copies });
      result.set(p.id, copies);
    } catch (e) {
      result.set(p.id, null);
      if (unchanged(p)) rememberThumb(p.id, null);
    }
  }));
  try {
    await saveCopies(made);
  } catch (e) {
    // Kept in memory for now; made again at the next start.
  }
  for (const { p, copies } of made) {
    if (!unchanged(p)) continue;
    rememberThumb(p.id, copies.thumb);
    lackingOutputCopy.delete(p.id);
  }
  return result;
}

/**
 * Starts making, at once, the copies of the pictures `sources` (product id ->
 * the picture's data URL). Nothing is stored until `keep` is called, once
 * these pictures are stored (a restore starts its pictures before it writes
 * them). Returns:
 *   made     Map id -> Promise of the copies, or null where none can be made
 *   register()  from now on the list and the outputs wait for these copies
 *            instead of making their own (called by keep if not before)
 *   keep(onProgress)  the copies are stored as they come, a few at a time
 *            (each only beside the very picture it was made of), and given
 *            to the list. Resolves once every one is stored or given up;
 *            onProgress(done, total) follows it.
 *   cancel() drops the pictures still waiting their turn; nothing is stored.
 * A page closed halfway loses nothing: copies not stored yet are made again
 * after the next start.
 */
export function prepareCopies(sources) {
  const controller = new AbortController();
  const made = new Map();
  for (const [id, source] of sources) {
    made.set(id, makePictureCopies(source, { signal: controller.signal, tag: id }).catch(() => null));
  }
  const ends = new Map(); // id -> resolves its `kept`
  let registered = false;
  const register = () => {
    if (registered) return;
    registered = true;
    for (const [id, promise] of made) {
      let end;
      const kept = new Promise((resolve) => { end = resolve; });
      ends.set(id, end);
      underWay.set(id, { made: promise, kept, source: sources.get(id) });
    }
  };
  let keeping = null;
  const keep = (onProgress = () => {}) => {
    register();
    if (!keeping) keeping = keepAsMade(sources, made, ends, onProgress);
    return keeping;
  };
  return { made, register, keep, cancel: () => controller.abort() };
}

// The copies of `sources` made at once and stored as they come (pictures
// just read from the store); as prepareCopies, kept from the start.
export function makeCopiesNow(sources, onProgress) {
  const copies = prepareCopies(sources);
  copies.kept = copies.keep(onProgress);
  return copies;
}

function keepAsMade(sources, made, ends, onProgress) {
  const total = made.size;
  let done = 0;
  // The picture's version when keeping began: its copies go to the list
  // only while it is still the same picture.
  const versions = new Map([...made.keys()].map((id) => [id, pictureVersion(id)]));
  const finish = (ids) => {
    for (const id of ids) {
      const entry = underWay.get(id);
      if (entry && entry.made === made.get(id)) underWay.delete(id);
      ends.get(id)();
    }
    done += ids.length;
    try {
      onProgress(done, total);
    } catch (e) {
      // What follows the work never stops it.
    }
  };
  // Stored a batch at a time, one transaction after another.
  let ready = [];
  let writing = Promise.resolve();
  const flush = () => {
    const batch = ready;
    ready = [];
    writing = writing.then(async () => {
      const toStore = batch.filter(({ copies }) => copies);
      let storedIds = [];
      try {
        if (toStore.length) storedIds = await saveCopies(toStore);
      } catch (e) {
        // Made again after the next start.
      }
      const keptIds = new Set(storedIds);
      const byId = new Map(products.map((p) => [p.id, p]));
      for (const { id, copies } of batch) {
        const p = byId.get(id);
        // Only while the list still has this very picture.
        if (!p || !pictureStoredApart(p) || pictureVersion(id) !== versions.get(id)) continue;
        if (!copies) rememberThumb(id, null);
        else if (keptIds.has(id)) {
          rememberThumb(id, copies.thumb);
          lackingOutputCopy.delete(id);
        }
      }
      finish(batch.map(({ id }) => id));
    });
  };
  const all = [...made].map(([id, promise]) => promise.then((copies) => {
    ready.push({ id, source: sources.get(id), key: copies && copies.key, copies });
    if (ready.length >= KEEP_BATCH) flush();
  }));
  return Promise.all(all).then(() => {
    flush();
    return writing;
  });
}

// The copies of product `id` being made at once: { made, kept, source },
// or undefined.
export function copiesUnderWay(id) {
  return underWay.get(id);
}

async function makeBatch(batch) {
  let pictures;
  try {
    pictures = await readPictures(batch.map((p) => p.id));
  } catch (e) {
    pictures = new Map();
  }
  await makeCopies(batch, pictures);
  for (const p of batch) settle(p.id);
}

let runDone = Promise.resolve();

function run() {
  if (running) return runDone;
  running = true;
  runDone = (async () => {
    try {
      while (queue.length) {
        await whenIdle();
        const batch = nextBatch();
        if (batch.length) await makeBatch(batch);
      }
    } finally {
      running = false;
    }
  })();
  return runDone;
}

// Resolves with the product's thumbnail once made (null when none can be
// made), asking for it before the others.
export function wantThumb(p) {
  const atOnce = underWay.get(p.id);
  if (atOnce) {
    hurryPictureCopies(p.id);
    return atOnce.kept.then(() => thumbOf(p.id) || null);
  }
  if (!needsCopies(p)) return Promise.resolve(thumbOf(p.id) || null);
  return new Promise((resolve) => {
    if (!waiting.has(p.id)) waiting.set(p.id, []);
    waiting.get(p.id).push(resolve);
    queue.push(p);
    run();
  });
}

// Queues every product whose stored picture has no thumbnail yet; resolves
// once none is left to make.
function makeMissingThumbs() {
  lackingOutputCopy.clear();
  const missing = products.filter(needsCopies);
  // Taken from the end: those already wanted, then the list from its start.
  const wanted = queue.splice(0);
  for (let i = missing.length - 1; i >= 0; i--) queue.push(missing[i]);
  queue.push(...wanted);
  return queue.length ? run() : runDone;
}

// Then, in idle time, the output copies still missing (of pictures stored
// before these copies were kept, or by a write that could not make them).
let lookingForOutputCopies = 0;

async function makeMissingOutputCopies() {
  let made = null;
  // None to look for where every stored picture's copies are being made.
  if (!products.some((p) => pictureStoredApart(p) && !underWay.has(p.id))) {
    lookingForOutputCopies--;
    return;
  }
  try {
    await whenIdle();
    // The list knows which products have a stored picture; the store, which
    // of them have their copy.
    if (products.some(pictureStoredApart)) made = await outputCopyIds();
  } catch (e) {
    return;
  } finally {
    lookingForOutputCopies--;
  }
  if (!made) return;
  const missing = products.filter((p) => pictureStoredApart(p) && !made.has(p.id) && thumbOf(p.id) !== null && !underWay.has(p.id));
  for (const p of missing) lackingOutputCopy.add(p.id);
  // Behind anything the list is waiting for.
  queue.unshift(...missing.reverse());
  await run();
}

// Every copy still missing: the thumbnails first (resolves once they are
// made), then the output copies.
export function makeMissingCopies() {
  const thumbsMade = makeMissingThumbs();
  lookingForOutputCopies++;
  thumbsMade.then(makeMissingOutputCopies);
  return thumbsMade;
}

// How much copying is still to come (tests and benchmarks wait for none).
export function thumbsPending() {
  return queue.length + (running ? 1 : 0) + lookingForOutputCopies + underWay.size;
}
