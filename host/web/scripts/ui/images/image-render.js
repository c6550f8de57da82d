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

// Each product's picture being decoded, all at once (the browser decodes
// them off the main thread): product id -> Promise of a decoded picture or null.
async function decodingPictures(list) {
  const urls = await outputPictures(list);
  const pictures = new Map();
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

/**
 * Draws every page of `layout` as a PNG Blob, in order. `onImage(index,
 * blob)` follows them; when `stopped()` turns true the drawing ends and
 * resolves with null.
 */
export async function drawImages(layout, list, settings, { pictures = false, onImage = () => {}, stopped = () => false } = {}) {
  const colours = imageColours(settings);
  const logo = layout.header.logo ? await decoded(settings.logoData) : null;
  const drawn = new Set(layout.pages.flatMap((page) => page.items.filter((i) => i.picture).map((i) => i.id)));
  const decoding = pictures ? await decodingPictures(list.filter((p) => drawn.has(p.id))) : new Map();
  const blobs = [];
  // One canvas for every page: each page covers the whole of it.
  const canvas = canvasOf(layout.width, layout.height);
  try {
    for (let index = 0; index < layout.pages.length; index++) {
      if (stopped()) return null;
      const pagePictures = await picturesOf(layout.pages[index], decoding);
      drawImagePage(canvas.getContext('2d'), layout, index, colours, { logo, pictures: pagePictures });
      const blob = await pngOf(canvas);
      blobs.push(blob);
      onImage(index, blob);
      await nextTask();
    }
  } finally {
    if (logo) logo.close();
    for (const picture of decoding.values()) picture.then((p) => p && p.close());
  }
  return stopped() ? null : blobs;
}
