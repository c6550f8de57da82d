// Pictures for the catalogue and the print document: each product's picture
// scaled down for its use there, made once and kept until the picture
// changes. The stored picture (and every backup) keeps its full size.

import { products } from './store.js';
import { pictureOf } from './product-picture.js';

export const OUTPUT_PICTURE_SIDE = 480;   // px, the longer side
export const OUTPUT_PICTURE_QUALITY = 0.8;
// A picture this short (data URL characters) goes out as it is: scaling it
// would cost a decode and gain little or nothing.
const OUTPUT_PICTURE_KEEP_BELOW = 12 * 1024;
const OUTPUT_PICTURES_AT_ONCE = 4;

const outputPictureCache = new Map(); // product id -> { source, scaled: Promise<string> }

function blobAsDataUrl(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

// The picture at most OUTPUT_PICTURE_SIDE px on its longer side, as a JPEG
// data URL; the source itself when that is shorter, or when it cannot be
// decoded (the output then shows what the list shows).
async function scaledPicture(source) {
  if (!source.startsWith('data:image/') || source.length < OUTPUT_PICTURE_KEEP_BELOW) return source;
  let bitmap;
  try {
    bitmap = await createImageBitmap(await (await fetch(source)).blob());
  } catch (e) {
    return source;
  }
  try {
    const ratio = Math.min(1, OUTPUT_PICTURE_SIDE / Math.max(bitmap.width, bitmap.height));
    const w = Math.max(1, Math.round(bitmap.width * ratio));
    const h = Math.max(1, Math.round(bitmap.height * ratio));
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext('2d');
    // JPEG has no transparency: transparent parts become white, not black.
    g.fillStyle = '#fff';
    g.fillRect(0, 0, w, h);
    g.imageSmoothingQuality = 'high';
    g.drawImage(bitmap, 0, 0, w, h);
    const scaled = await blobAsDataUrl(await canvas.convertToBlob({ type: 'image/jpeg', quality: OUTPUT_PICTURE_QUALITY }));
    return scaled.length < source.length ? scaled : source;
  } finally {
    bitmap.close();
  }
}

function outputPicture(id, source) {
  const known = outputPictureCache.get(id);
  if (known && known.source === source) return known.scaled;
  const scaled = scaledPicture(source).catch(() => source);
  outputPictureCache.set(id, { source, scaled });
  return scaled;
}

// Entries of products no longer in the list would keep their pictures alive.
function dropRemovedProducts() {
  const ids = new Set(products.map((p) => p.id));
  for (const id of outputPictureCache.keys()) if (!ids.has(id)) outputPictureCache.delete(id);
}

// The output pictures of `list`: a map from product id to data URL, products
// without a picture left out. `onProgress(done, total)` follows the work.
export async function outputPictures(list, onProgress = () => {}) {
  dropRemovedProducts();
  const pictures = new Map();
  let next = 0;
  let done = 0;
  const worker = async () => {
    while (next < list.length) {
      const p = list[next++];
      const source = await pictureOf(p);
      if (source) pictures.set(p.id, await outputPicture(p.id, source));
      onProgress(++done, list.length);
    }
  };
  await Promise.all(Array.from({ length: OUTPUT_PICTURES_AT_ONCE }, worker));
  return pictures;
}
