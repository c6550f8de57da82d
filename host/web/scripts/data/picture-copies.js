// The two small copies of a product's picture, made from one decode: the
// list's thumbnail and the picture the catalogue and the print document
// carry. Both are made when a picture is chosen (or, for pictures stored
// before, in idle time; for a restore's, during the restore) and kept beside
// the picture, so no output has to decode a full picture. Decoding and
// scaling run in workers where the browser can, so the page stays responsive
// meanwhile; the pictures wait their turn here, a few at a time in each
// worker, so that waiting ones can be dropped or moved ahead.

import { textHash } from '../core/text/text-hash.js';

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
// Pictures sent to one worker at a time: the next waits there while one is made.
const SENT_PER_MAKER = 2;

// { thumb: { type, bytes }, output } for a picture given as a data URL;
// `output` is the output's picture as a JPEG data URL, or '' when the
// picture itself goes out (it is small, or the copy would not be smaller).
// Rejects when the picture cannot be decoded. Self-contained: it also runs
// as the workers' source text.
async function pictureCopies(source, sizes) {
  // The picture's bytes: base64 read here where the browser offers it (the
  // same bytes as the browser's own reading of the address, which is used
  // otherwise, and for any address this reading refuses).
  const pictureBlob = async () => {
    const comma = source.indexOf(',');
    const head = source.slice(0, comma);
    if (typeof Uint8Array.fromBase64 === 'function' && comma > 0 && /;base64$/i.test(head)) {
      try {
        return new Blob([Uint8Array.fromBase64(source.slice(comma + 1))], { type: head.slice(5).split(';')[0] });
      } catch (e) { /* read by the browser below */ }
    }
    return (await fetch(source)).blob();
  };
  const bitmap = await createImageBitmap(await pictureBlob());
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

// By the functions' own names, whatever the bundler made of them. Each
// result carries the picture's fingerprint (textHash), made in the worker
// too: copies are kept only beside the very picture they were made of.
const MAKER_SOURCE = `${pictureCopies}
${textHash}
onmessage = (e) => ${pictureCopies.name}(e.data.source, e.data.sizes).then(
  (copies) => postMessage({ id: e.data.id, copies: { ...copies, key: ${textHash.name}(e.data.source) } }, [copies.thumb.bytes]),
  (error) => postMessage({ id: e.data.id, error: String(error) }));
`;

let makers = null; // [{ worker, sent }], or [] where workers cannot draw
const sentJobs = new Map(); // job id -> job sent to a worker
const waitingJobs = []; // jobs not sent yet, the next first
let makerJobs = 0;

function startMakers() {
  makers = [];
  if (typeof OffscreenCanvas !== 'function') return; // made here instead
  try {
    const url = URL.createObjectURL(new Blob([MAKER_SOURCE], { type: 'text/javascript' }));
    for (let i = 0; i < COPY_MAKERS; i++) {
      const maker = { worker: new Worker(url), sent: 0 };
      maker.worker.onmessage = ({ data }) => {
        const job = sentJobs.get(data.id);
        sentJobs.delete(data.id);
        maker.sent--;
        sendJobs();
        if ('copies' in data) job.resolve(data.copies);
        else job.reject(new Error(data.error));
      };
      maker.worker.onerror = (event) => {
        event.preventDefault();
        dropMaker(maker);
      };
      makers.push(maker);
    }
  } catch (e) {
    makers = [];
  }
}

// A worker that failed (its script refused, say) is let go; its pictures
// go to the others, or are made here when none is left.
function dropMaker(maker) {
  if (!makers.includes(maker)) return;
  makers = makers.filter((m) => m !== maker);
  maker.worker.terminate();
  const back = [...sentJobs.values()].filter((job) => job.maker === maker);
  for (const job of back) sentJobs.delete(job.id);
  waitingJobs.unshift(...back);
  sendJobs();
}

// Each worker gets pictures while it has fewer than SENT_PER_MAKER; a job
// dropped while it waited is not sent. Without workers, one at a time here.
let makingHere = false;

function sendJobs() {
  const next = () => {
    const job = waitingJobs.shift();
    if (job.signal && job.signal.aborted) {
      job.reject(job.signal.reason);
      return null;
    }
    return job;
  };
  if (!makers.length) {
    if (makingHere || !waitingJobs.length) return;
    makingHere = true;
    const job = next();
    const made = job ? pictureCopies(job.source, SIZES).then((copies) => ({ ...copies, key: textHash(job.source) })) : Promise.resolve();
    made.then((copies) => job && job.resolve(copies), (e) => job && job.reject(e)).finally(() => {
      makingHere = false;
      sendJobs();
    });
    return;
  }
  for (const maker of makers) {
    while (maker.sent < SENT_PER_MAKER && waitingJobs.length) {
      const job = next();
      if (!job) continue;
      job.maker = maker;
      maker.sent++;
      sentJobs.set(job.id, job);
      maker.worker.postMessage({ id: job.id, source: job.source, sizes: SIZES });
    }
  }
}

// Whether outputs carry the picture `source` itself, needing no copy.
export function goesOutAsItIs(source) {
  return typeof source === 'string' && (source.length < OUTPUT_KEEP_BELOW || !/^data:image\//i.test(source));
}

// The copies of the picture `source` (a data URL), with `key`, the picture's
// fingerprint; rejects when it is no picture data URL or cannot be decoded.
// A picture with a `tag` (a product id: one of many, a restore's or an
// output's) waits its turn behind the others; one without (the editor's
// picture, which someone waits for) goes before every waiting one. `signal`
// drops it while it still waits its turn; hurryPictureCopies(tag) moves it ahead.
export function makePictureCopies(source, { signal = null, tag } = {}) {
  // Only a picture the data holds itself: never a fetch of an address.
  if (typeof source !== 'string' || !/^data:image\//i.test(source)) return Promise.reject(new Error('not a picture data URL'));
  if (!makers) startMakers();
  return new Promise((resolve, reject) => {
    const job = { id: ++makerJobs, source, signal, tag, resolve, reject };
    if (tag === undefined) waitingJobs.unshift(job);
    else waitingJobs.push(job);
    sendJobs();
  });
}

// The pictures tagged `tag` that still wait their turn are made next.
export function hurryPictureCopies(tag) {
  const ahead = [];
  for (let i = waitingJobs.length - 1; i >= 0; i--) {
    if (waitingJobs[i].tag === tag) ahead.push(...waitingJobs.splice(i, 1));
  }
  waitingJobs.unshift(...ahead);
}
