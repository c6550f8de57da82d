// The price-list images made: laid out with the canvas's own measure once
// the font is loaded, then drawn and encoded as PNG one page at a time, the
// page given a breath between pages so that it answers meanwhile.

import { imagePages } from '../../core/images/image-layout.js';
import { drawImagePage } from '../../core/images/image-draw.js';
import { imageColours } from '../../core/images/image-theme.js';
import { outputPictures } from '../outputs/catalog-pictures.js';
import { loadImageFont } from './image-font.js';
import { nextTask } from '../../core/app/next-task.js';

function canvasOf(width, height) {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function pngOf(canvas) {
  if (canvas.convertToBlob) return canvas.convertToBlob({ type: 'image/png' });
  return new Promise((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('PNG'))), 'image/png'));
}

// Widths as the drawing gives them.
function canvasMeasure() {
  const ctx = canvasOf(1, 1).getContext('2d');
  ctx.direction = 'rtl';
  let current = '';
  return (text, font) => {
    if (font !== current) {
      ctx.font = font;
      current = font;
    }
    return ctx.measureText(text).width;
  };
}

/**
 * The pages of images of `list` for the choices { size, pictures,
 * unavailable, dateText } and `settings` (see core/images/image-layout.js).
 */
export async function layoutImages(list, choices, settings) {
  await loadImageFont();
  return imagePages(list, { ...choices, settings, logo: !!settings.logoData }, canvasMeasure());
}

// A picture's data URL decoded for drawing; null when it cannot be. The
// URL is read by fetch, so that its base64 is not undone on the main thread.
async function decoded(dataUrl) {
  if (!dataUrl || !dataUrl.startsWith('data:')) return null;
  try {
    return await createImageBitmap(await (await fetch(dataUrl)).blob());
  } catch (e) {
    return null; // drawn without it
  }
}

// The pictures of a page being decoded (the browser decodes them off the
// main thread): product id -> Promise of a decoded picture or null. Only the
// page being drawn and the next are decoded at a time, so that thousands of
// images hold no more than two pages of pictures.
async function decodingPicturesOf(page, list) {
  const ids = new Set(page.items.filter((i) => i.picture).map((i) => i.id));
  const pictures = new Map();
  if (!ids.size) return pictures;
  const urls = await outputPictures(list.filter((p) => ids.has(p.id)));
  for (const [id, url] of urls) pictures.set(id, decoded(url));
  return pictures;
}

// The decoded pictures one page draws.
async function picturesOf(page, decoding) {
  const ready = new Map();
  for (const item of page.items) {
    const picture = item.picture && decoding.has(item.id) ? await decoding.get(item.id) : null;
    if (picture) ready.set(item.id, picture);
  }
  return ready;
}

function closePictures(decoding) {
  for (const picture of decoding.values()) picture.then((p) => p && p.close());
}

/**
 * Draws the pages `from` to before `to` of `layout` (all by default) as PNG
 * Blobs, in order. `onImage(index, blob)` follows them, and may return a
 * promise the next page waits for; when `stopped()` turns true the drawing
 * ends and resolves with null. Resolves with the number of pages drawn.
 */
export async function drawImages(layout, list, settings, { pictures = false, onImage = () => {}, stopped = () => false, from = 0, to = layout.pages.length } = {}) {
  const colours = imageColours(settings);
  const logo = layout.header.logo ? await decoded(settings.logoData) : null;
  const decodingOf = (index) => (pictures && index < to ? decodingPicturesOf(layout.pages[index], list) : Promise.resolve(new Map()));
  let next = decodingOf(from);
  // One canvas for every page: each page covers the whole of it.
  const canvas = canvasOf(layout.width, layout.height);
  try {
    for (let index = from; index < to; index++) {
      if (stopped()) return null;
      const decoding = await next;
      next = decodingOf(index + 1);
      try {
        const pagePictures = await picturesOf(layout.pages[index], decoding);
        drawImagePage(canvas.getContext('2d'), layout, index, colours, { logo, pictures: pagePictures });
      } finally {
        closePictures(decoding);
      }
      await onImage(index, await pngOf(canvas));
      await nextTask();
    }
  } finally {
    if (logo) logo.close();
    next.then(closePictures, () => {});
  }
  return stopped() ? null : to - from;
}
