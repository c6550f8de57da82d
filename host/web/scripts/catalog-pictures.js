// Pictures for the catalogue and the print document: each product's picture
// scaled down for its use there, made once and kept until the picture
// changes. The stored picture (and every backup) keeps its full size. The
// scaling runs in workers, so the page stays responsive meanwhile.

import { products } from './store.js';
import { readPictures } from './storage.js';
import { pictureVersion } from './pictures.js';
import { carriedPicture, pictureStoredApart } from './picture-field.js';

// Outputs show a picture at most 72 px across; 240 px stays sharp on a
// screen of three device pixels per px and on paper at 300 dpi.
export const OUTPUT_PICTURE_SIDE = 240;   // px, the longer side
export const OUTPUT_PICTURE_QUALITY = 0.8;
// A picture this short (data URL characters) goes out as it is: scaling it
// would cost a decode and gain little or nothing.
const OUTPUT_PICTURE_KEEP_BELOW = 12 * 1024;
const OUTPUT_SCALERS = 2;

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

// product id -> { key, scaled: Promise<string> }. The key tells the picture
// without reading it: a picture the record carries is its own key, one in
// the picture store goes by how often it changed.
const outputPictureCache = new Map();
// Pictures read from the store at once, at most.
const OUTPUT_PICTURES_READ_AT_ONCE = 50;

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
  // The rest in batches: a few pictures read from the store at a time, each
  // scaled while the next are read.
  for (let at = 0; at < missing.length; at += OUTPUT_PICTURES_READ_AT_ONCE) {
    const batch = missing.slice(at, at + OUTPUT_PICTURES_READ_AT_ONCE);
    const stored = await readPictures(batch.filter((i) => pictureStoredApart(list[i])).map((i) => list[i].id));
    for (const i of batch) {
      const p = list[i];
      const source = pictureStoredApart(p) ? stored.get(p.id) || '' : keys[i];
      outputPictureCache.set(p.id, { key: keys[i], scaled: source ? scaledPicture(source) : Promise.resolve('') });
    }
    await Promise.all(batch.map(settle));
  }
  return pictures;
}
