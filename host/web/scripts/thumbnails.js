// Making the list's thumbnails: a JPEG of at most THUMB_SIZE pixels a side
// from each stored picture, kept in the picture store. Pictures chosen in the
// editor get theirs at once; others (after an upgrade, a restore, or where a
// thumbnail could not be kept) are made in idle moments, those the list is
// waiting for first. Decoding runs off the page's thread where the browser
// can (createImageBitmap); the page only draws the small result.

import { products } from './store.js';
import { dataUrlBytes, pictureStoredApart } from './picture-field.js';
import { readPictures, saveThumbs } from './storage.js';
import { thumbOf, rememberThumb, pictureVersion } from './pictures.js';

export const THUMB_SIZE = 96;
const THUMB_QUALITY = 0.8;
const THUMB_BATCH = 12; // pictures read in one transaction

function thumbCanvas(w, h) {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  return canvas;
}

function canvasJpeg(canvas) {
  if (canvas.convertToBlob) return canvas.convertToBlob({ type: 'image/jpeg', quality: THUMB_QUALITY });
  return new Promise((resolve, reject) => canvas.toBlob(
    (blob) => (blob ? resolve(blob) : reject(new Error('thumbnail could not be encoded'))), 'image/jpeg', THUMB_QUALITY));
}

// The thumbnail of a picture given as a data URL: { type, bytes }. Rejects
// when the picture cannot be decoded.
export async function makeThumb(dataUrl) {
  const parsed = dataUrlBytes(dataUrl);
  if (!parsed) throw new Error('not a base64 data URL');
  const bitmap = await createImageBitmap(new Blob([parsed.bytes], { type: parsed.type }));
  try {
    const scale = Math.min(1, THUMB_SIZE / Math.max(bitmap.width, bitmap.height));
    const w = Math.max(1, Math.round(bitmap.width * scale));
    const h = Math.max(1, Math.round(bitmap.height * scale));
    const canvas = thumbCanvas(w, h);
    const g = canvas.getContext('2d');
    // JPEG has no transparency: transparent areas become white, as in the editor.
    g.fillStyle = '#fff';
    g.fillRect(0, 0, w, h);
    g.imageSmoothingQuality = 'high';
    g.drawImage(bitmap, 0, 0, w, h);
    const blob = await canvasJpeg(canvas);
    return { type: blob.type, bytes: await blob.arrayBuffer() };
  } finally {
    bitmap.close();
  }
}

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

function needsThumb(p) {
  return pictureStoredApart(p) && thumbOf(p.id) === undefined;
}

// The next few products still needing a thumbnail, most wanted first.
function nextBatch() {
  const batch = [];
  const seen = new Set();
  while (queue.length && batch.length < THUMB_BATCH) {
    const p = queue.pop();
    if (seen.has(p.id)) continue;
    seen.add(p.id);
    if (needsThumb(p)) batch.push(p);
    else settle(p.id);
  }
  return batch;
}

async function makeBatch(batch) {
  const versions = new Map(batch.map((p) => [p.id, pictureVersion(p.id)]));
  const unchanged = (p) => pictureStoredApart(p) && pictureVersion(p.id) === versions.get(p.id);
  let pictures;
  try {
    pictures = await readPictures(batch.map((p) => p.id));
  } catch (e) {
    pictures = new Map();
  }
  const made = [];
  for (const p of batch) {
    const source = pictures.get(p.id);
    try {
      if (typeof source !== 'string') throw new Error('no stored picture');
      made.push({ p, id: p.id, source, thumb: await makeThumb(source) });
    } catch (e) {
      // Shown whole instead; tried again at the next start.
      if (unchanged(p)) rememberThumb(p.id, null);
    }
  }
  try {
    await saveThumbs(made);
  } catch (e) {
    // Kept in memory for now; made again at the next start.
  }
  for (const { p, thumb } of made) if (unchanged(p)) rememberThumb(p.id, thumb);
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
  if (!needsThumb(p)) return Promise.resolve(thumbOf(p.id) || null);
  return new Promise((resolve) => {
    if (!waiting.has(p.id)) waiting.set(p.id, []);
    waiting.get(p.id).push(resolve);
    queue.push(p);
    run();
  });
}

// Queues every product whose stored picture has no thumbnail yet; resolves
// once none is left to make.
export function makeMissingThumbs() {
  const missing = products.filter(needsThumb);
  // Taken from the end: those already wanted, then the list from its start.
  const wanted = queue.splice(0);
  for (let i = missing.length - 1; i >= 0; i--) queue.push(missing[i]);
  queue.push(...wanted);
  return queue.length ? run() : runDone;
}

// How many products are still queued (the benchmarks wait for none).
export function thumbsPending() {
  return queue.length + (running ? 1 : 0);
}
