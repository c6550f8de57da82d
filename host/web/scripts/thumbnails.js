// Keeping each stored picture's copies (the list's thumbnail and the
// outputs' picture, see picture-copies.js) beside it. Pictures chosen in the
// editor get theirs at once; others (after an upgrade, a restore, or where a
// copy could not be kept) are made in idle moments, those the list is
// waiting for first, then the output copies still missing.

import { products } from './store.js';
import { pictureStoredApart } from './picture-field.js';
import { readPictures, saveCopies, outputCopyIds } from './storage.js';
import { thumbOf, rememberThumb, pictureVersion } from './pictures.js';
import { makePictureCopies } from './picture-copies.js';

const COPIES_BATCH = 12; // pictures read in one transaction

// Products waiting for a thumbnail, the most wanted last; and, per id, the
// callers waiting for it.
const queue = [];
const waiting = new Map(); // id -> [resolve]
let running = false;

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
  if (!pictureStoredApart(p)) return false;
  const thumb = thumbOf(p.id);
  return thumb === undefined || (thumb !== null && lackingOutputCopy.has(p.id));
}

// The next few products still needing a thumbnail, most wanted first.
function nextBatch() {
  const batch = [];
  const seen = new Set();
  while (queue.length && batch.length < COPIES_BATCH) {
    const p = queue.pop();
    if (seen.has(p.id)) continue;
    seen.add(p.id);
    if (needsCopies(p)) batch.push(p);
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
      made.push({ p, id: p.id, source, copies });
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
  const missing = products.filter((p) => pictureStoredApart(p) && !made.has(p.id) && thumbOf(p.id) !== null);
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
  return queue.length + (running ? 1 : 0) + lookingForOutputCopies;
}
