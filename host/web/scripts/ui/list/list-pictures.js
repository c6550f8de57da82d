// The list's thumbnails.

import { products } from '../../data/store.js';
import { bytesDataUrl, carriedPicture, dataUrlBytes, pictureStoredApart } from '../../core/product/picture-field.js';
import { pictureOf, thumbOf } from '../../data/pictures.js';
import { wantThumb } from '../../data/thumbnails.js';

// Each picture shown becomes one URL, made once when its row first comes
// near the visible part of the list, so neither a refresh nor the start-up
// pushes picture data around. A picture stored apart shows its thumbnail,
// through a data URL; one the record still carries (not written yet) shows
// itself, through an object URL.
const listPictureUrls = new Map(); // id -> { source, url }: the picture's data URL or thumbnail, and the URL shown

// The URL shown for `source` (the picture's data URL or its thumbnail),
// made by `makeUrl` unless the one made last for this product still stands
// for it; null when none can be made.
function listKnownUrl(id, source, makeUrl) {
  const known = listPictureUrls.get(id);
  if (known && known.source === source) return known.url;
  listForget(known);
  let url = null;
  try {
    url = makeUrl();
  } catch (e) {
    url = null;
  }
  if (url) listPictureUrls.set(id, { source, url });
  else listPictureUrls.delete(id);
  return url;
}

function listDataUrl(id, data) {
  const url = listKnownUrl(id, data, () => {
    const parsed = dataUrlBytes(data);
    return parsed ? URL.createObjectURL(new Blob([parsed.bytes], { type: parsed.type })) : null;
  });
  // Not a base64 data URL: shown as stored.
  return url || data;
}

// A thumbnail is a few KB. An image takes a data URL in the task that gives
// it its source, while an object URL is fetched from the browser in several
// tasks of the page's thread; scrolling a pictured list shows a thumbnail
// every few milliseconds.
function listThumbUrl(id, thumb) {
  return listKnownUrl(id, thumb, () => bytesDataUrl(thumb.type, thumb.bytes));
}

function listForget(known) {
  if (known && known.url.startsWith('blob:')) URL.revokeObjectURL(known.url);
}

export function releasePicture(id) {
  const known = listPictureUrls.get(id);
  if (!known) return;
  listForget(known);
  listPictureUrls.delete(id);
}

export function releaseAllPictures() {
  for (const id of [...listPictureUrls.keys()]) releasePicture(id);
}

// The thumbnails' URLs are made ahead, a few at a time in idle moments, so
// that scrolling only hands them to the images.
const LIST_URL_SLICE_MS = 8;
let listUrlsToMake = [];
let listUrlsQueued = false;

function listMakeUrls(deadline) {
  listUrlsQueued = false;
  const end = performance.now() + Math.min(LIST_URL_SLICE_MS, Math.max(1, deadline.timeRemaining()));
  while (listUrlsToMake.length && performance.now() < end) {
    const p = listUrlsToMake.pop();
    const thumb = pictureStoredApart(p) ? thumbOf(p.id) : null;
    if (thumb) listThumbUrl(p.id, thumb);
  }
  if (listUrlsToMake.length) listQueueUrls();
}

function listQueueUrls() {
  if (listUrlsQueued) return;
  listUrlsQueued = true;
  if (window.requestIdleCallback) requestIdleCallback(listMakeUrls, { timeout: 2000 });
  else setTimeout(() => listMakeUrls({ timeRemaining: () => LIST_URL_SLICE_MS }), 50);
}

// How many thumbnails still wait for their URL (the benchmarks wait for none).
export function thumbUrlsPending() {
  return listUrlsToMake.length;
}

// Queues the URLs of every thumbnail known now, the list's first products first.
export function prepareThumbUrls() {
  listUrlsToMake = products.filter(pictureStoredApart).reverse();
  if (listUrlsToMake.length) listQueueUrls();
}

// Thumbnails get their source when they come near the table's visible area.
// The browser checks every observed element on every frame, so only the
// pictures of chunks (table bodies) near view are watched: a body observer
// starts and stops watching a chunk's pictures as it comes and goes.
const LIST_THUMB_MARGIN = '600px 0px';
const listThumbProducts = new WeakMap(); // img -> product
const listThumbsAsked = new WeakSet();   // images whose picture is on its way
let listThumbObserver = null;
let listChunkObserver = null;
const listNearChunks = new Set();

function listStillShows(img, p) {
  return listThumbProducts.get(img) === p && pictureStoredApart(p);
}

async function listShowPicture(img, p) {
  const carried = carriedPicture(p);
  if (carried !== null) {
    img.src = listDataUrl(p.id, carried);
    return;
  }
  if (!pictureStoredApart(p)) {
    img.src = String(p.imageData);
    return;
  }
  const known = thumbOf(p.id);
  const thumb = known === undefined ? await wantThumb(p) : known;
  if (!listStillShows(img, p)) return;
  const url = thumb && listThumbUrl(p.id, thumb);
  if (url) {
    img.src = url;
    return;
  }
  // No thumbnail can be made: the whole picture, as stored.
  const data = await pictureOf(p).catch(() => '');
  if (data && listStillShows(img, p)) img.src = listDataUrl(p.id, data);
}

function listObservers() {
  if (listThumbObserver) return;
  const root = document.querySelector('.table-box');
  listThumbObserver = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      const img = entry.target;
      listThumbObserver.unobserve(img);
      listThumbsAsked.add(img);
      const product = listThumbProducts.get(img);
      if (product && product.imageData) listShowPicture(img, product);
    }
  }, { root, rootMargin: LIST_THUMB_MARGIN });
  listChunkObserver = new IntersectionObserver((entries) => {
    for (const { target: body, isIntersecting } of entries) {
      if (isIntersecting) {
        listNearChunks.add(body);
        listWatchPicturesIn(body);
      } else {
        listNearChunks.delete(body);
        for (const img of body.querySelectorAll('img.thumb:not([src])')) listThumbObserver.unobserve(img);
      }
    }
  }, { root, rootMargin: LIST_THUMB_MARGIN });
}

// Watches the pictures of a chunk near view not asked for yet (a chunk drawn
// again may hold pictures still on their way).
function listWatchPicturesIn(body) {
  for (const img of body.querySelectorAll('img.thumb:not([src])')) {
    if (listThumbProducts.has(img) && !listThumbsAsked.has(img)) listThumbObserver.observe(img);
  }
}

// A new chunk of the list's table.
export function listWatchChunk(body) {
  listObservers();
  listChunkObserver.observe(body);
}

// A chunk taken out of the document.
export function listUnwatchChunk(body) {
  if (!listChunkObserver) return;
  listChunkObserver.unobserve(body);
  listNearChunks.delete(body);
}

// Rows were placed in a chunk: its new pictures are watched at once when
// the chunk is already near view (the body observer reports only changes).
export function listChunkDrawn(body) {
  if (listNearChunks.has(body)) listWatchPicturesIn(body);
}

export function listWatchThumb(img, p) {
  listThumbProducts.set(img, p);
}
