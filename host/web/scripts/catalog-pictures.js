// Pictures for the catalogue and the print document: each product's picture
// scaled down for its use there, made once and kept until the picture
// changes. The stored picture (and every backup) keeps its full size. The
// scaling runs in workers, so the page stays responsive meanwhile.

import { products } from './store.js';
import { pictureOf } from './product-picture.js';

// Outputs show a picture at most 72 px across; 240 px stays sharp on a
// screen of three device pixels per px and on paper at 300 dpi.
export const OUTPUT_PICTURE_SIDE = 240;   // px, the longer side
export const OUTPUT_PICTURE_QUALITY = 0.8;
// A picture this short (data URL characters) goes out as it is: scaling it
// would cost a decode and gain little or nothing.
const OUTPUT_PICTURE_KEEP_BELOW = 12 * 1024;
const OUTPUT_SCALERS = 2;
const OUTPUT_PICTURES_AT_ONCE = 2 * OUTPUT_SCALERS;

// The picture at most `side` px on its longer side, as a JPEG data URL.
// Self-contained: it also runs as the workers' source text.
async function scalePicture(source, side, quality) {
  const bitmap = await createImageBitmap(await (await fetch(source)).blob());
  try {
    const ratio = Math.min(1, side / Math.max(bitmap.width, bitmap.height));
    const w = Math.max(1, Math.round(bitmap.width * ratio));
    const h = Math.max(1, Math.round(bitmap.height * ratio));
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext('2d');
    // JPEG has no transparency: transparent parts become white, not black.
    g.fillStyle = '#fff';
    g.fillRect(0, 0, w, h);
    g.imageSmoothingQuality = 'high';
    g.drawImage(bitmap, 0, 0, w, h);
    const jpeg = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    return await new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(jpeg);
    });
  } finally {
    bitmap.close();
  }
}

// By the function's own name, whatever the bundler made of it.
const SCALER_SOURCE = `${scalePicture}
onmessage = (e) => ${scalePicture.name}(e.data.source, e.data.side, e.data.quality).then(
  (scaled) => postMessage({ id: e.data.id, scaled }),
  (error) => postMessage({ id: e.data.id, error: String(error) }));
`;

let scalers = null; // [Worker], or [] where workers cannot be made
const scalerWaiting = new Map(); // job id -> { resolve, reject }
let scalerJobs = 0;

function startScalers() {
  scalers = [];
  try {
    const url = URL.createObjectURL(new Blob([SCALER_SOURCE], { type: 'text/javascript' }));
    for (let i = 0; i < OUTPUT_SCALERS; i++) {
      const worker = new Worker(url);
      worker.onmessage = ({ data }) => {
        const waiting = scalerWaiting.get(data.id);
        scalerWaiting.delete(data.id);
        if ('scaled' in data) waiting.resolve(data.scaled);
        else waiting.reject(new Error(data.error));
      };
      scalers.push(worker);
    }
  } catch (e) {
    scalers = []; // scaled here instead
  }
}

function scaleSomewhere(source) {
  if (!scalers) startScalers();
  if (!scalers.length) return scalePicture(source, OUTPUT_PICTURE_SIDE, OUTPUT_PICTURE_QUALITY);
  const id = ++scalerJobs;
  return new Promise((resolve, reject) => {
    scalerWaiting.set(id, { resolve, reject });
    scalers[id % scalers.length].postMessage({ id, source, side: OUTPUT_PICTURE_SIDE, quality: OUTPUT_PICTURE_QUALITY });
  });
}

// The output's picture: the scaled one, or the source itself when that is
// shorter, or when it cannot be decoded (the output then shows what the
// list shows).
async function scaledPicture(source) {
  if (!source.startsWith('data:image/') || source.length < OUTPUT_PICTURE_KEEP_BELOW) return source;
  try {
    const scaled = await scaleSomewhere(source);
    return scaled.startsWith('data:image/jpeg') && scaled.length < source.length ? scaled : source;
  } catch (e) {
    return source;
  }
}

const outputPictureCache = new Map(); // product id -> { source, scaled: Promise<string> }

function outputPicture(id, source) {
  const known = outputPictureCache.get(id);
  if (known && known.source === source) return known.scaled;
  const scaled = scaledPicture(source);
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
// When every picture was made before, it settles without waiting for a task.
export async function outputPictures(list, onProgress = () => {}) {
  dropRemovedProducts();
  const pictures = new Map();
  let next = 0;
  let done = 0;
  const work = async () => {
    while (next < list.length) {
      const p = list[next++];
      const source = await pictureOf(p);
      if (source) pictures.set(p.id, await outputPicture(p.id, source));
      onProgress(++done, list.length);
    }
  };
  await Promise.all(Array.from({ length: OUTPUT_PICTURES_AT_ONCE }, work));
  return pictures;
}
