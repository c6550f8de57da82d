// The two small copies of a product's picture, made from one decode: the
// list's thumbnail and the picture the catalogue and the print document
// carry. Both are made when a picture is chosen (or, for pictures stored
// before, in idle time) and kept beside the picture, so no output has to
// decode a full picture. Decoding and scaling run in workers where the
// browser can, so the page stays responsive meanwhile.

// A picture this short (data URL characters) goes out as it is: a scaled
// copy would gain little or nothing.
const OUTPUT_KEEP_BELOW = 12 * 1024;
const SIZES = {
  thumbSide: 96, // px, the thumbnail's longer side
  thumbQuality: 0.8,
  // Outputs show a picture at most 72 px across; 240 px (the longer side)
  // stays sharp on a screen of three device pixels per px and on paper at 300 dpi.
  outputSide: 240,
  outputQuality: 0.8,
  keepBelow: OUTPUT_KEEP_BELOW,
};
const COPY_MAKERS = 2;

// { thumb: { type, bytes }, output } for a picture given as a data URL;
// `output` is the output's picture as a JPEG data URL, or '' when the
// picture itself goes out (it is small, or the copy would not be smaller).
// Rejects when the picture cannot be decoded. Self-contained: it also runs
// as the workers' source text.
async function pictureCopies(source, sizes) {
  const bitmap = await createImageBitmap(await (await fetch(source)).blob());
  const canvasOf = (w, h) => {
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    return canvas;
  };
  const jpeg = (canvas, quality) => (canvas.convertToBlob
    ? canvas.convertToBlob({ type: 'image/jpeg', quality })
    : new Promise((resolve, reject) => canvas.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error('picture could not be encoded'))), 'image/jpeg', quality)));
  const scaled = (side, quality) => {
    const ratio = Math.min(1, side / Math.max(bitmap.width, bitmap.height));
    const w = Math.max(1, Math.round(bitmap.width * ratio));
    const h = Math.max(1, Math.round(bitmap.height * ratio));
    const canvas = canvasOf(w, h);
    const g = canvas.getContext('2d');
    // JPEG has no transparency: transparent parts become white, not black.
    g.fillStyle = '#fff';
    g.fillRect(0, 0, w, h);
    g.imageSmoothingQuality = 'high';
    g.drawImage(bitmap, 0, 0, w, h);
    return jpeg(canvas, quality);
  };
  const dataUrl = (blob) => new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
  try {
    const small = await scaled(sizes.thumbSide, sizes.thumbQuality);
    const thumb = { type: small.type, bytes: await small.arrayBuffer() };
    let output = '';
    if (source.length >= sizes.keepBelow) {
      const url = await dataUrl(await scaled(sizes.outputSide, sizes.outputQuality));
      if (url.startsWith('data:image/jpeg') && url.length < source.length) output = url;
    }
    return { thumb, output };
  } finally {
    bitmap.close();
  }
}

// By the function's own name, whatever the bundler made of it.
const MAKER_SOURCE = `${pictureCopies}
onmessage = (e) => ${pictureCopies.name}(e.data.source, e.data.sizes).then(
  (copies) => postMessage({ id: e.data.id, copies }, [copies.thumb.bytes]),
  (error) => postMessage({ id: e.data.id, error: String(error) }));
`;

let makers = null; // [Worker], or [] where workers cannot draw
const makerWaiting = new Map(); // job id -> { resolve, reject }
let makerJobs = 0;

function startMakers() {
  makers = [];
  if (typeof OffscreenCanvas !== 'function') return; // made here instead
  try {
    const url = URL.createObjectURL(new Blob([MAKER_SOURCE], { type: 'text/javascript' }));
    for (let i = 0; i < COPY_MAKERS; i++) {
      const worker = new Worker(url);
      worker.onmessage = ({ data }) => {
        const waiting = makerWaiting.get(data.id);
        makerWaiting.delete(data.id);
        if ('copies' in data) waiting.resolve(data.copies);
        else waiting.reject(new Error(data.error));
      };
      makers.push(worker);
    }
  } catch (e) {
    makers = [];
  }
}

// Whether outputs carry the picture `source` itself, needing no copy.
export function goesOutAsItIs(source) {
  return typeof source === 'string' && (source.length < OUTPUT_KEEP_BELOW || !/^data:image\//i.test(source));
}

// The copies of the picture `source` (a data URL); rejects when it is no
// picture data URL or cannot be decoded.
export function makePictureCopies(source) {
  // Only a picture the data holds itself: never a fetch of an address.
  if (typeof source !== 'string' || !/^data:image\//i.test(source)) return Promise.reject(new Error('not a picture data URL'));
  if (!makers) startMakers();
  if (!makers.length) return pictureCopies(source, SIZES);
  const id = ++makerJobs;
  return new Promise((resolve, reject) => {
    makerWaiting.set(id, { resolve, reject });
    makers[id % makers.length].postMessage({ id, source, sizes: SIZES });
  });
}
