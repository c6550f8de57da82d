// The codes of the products to print, made ahead in the pauses while the
// labels window is open (a few ms at a time), so the press of "چاپ
// برچسب‌ها" finds them kept and has only to lay the labels out.

import { productCodes } from './label-codes.js';

const SLICE_MS = 8;

let job = null; // { list, barcode, qr, next, stopped }

const later = (step) => (typeof requestIdleCallback === 'function' ? requestIdleCallback(step, { timeout: 200 }) : setTimeout(step, 0));

function step() {
  const current = job;
  if (!current || current.stopped) return;
  const until = performance.now() + SLICE_MS;
  while (current.next < current.list.length && performance.now() < until) {
    productCodes(current.list[current.next++], { barcode: current.barcode, qr: current.qr });
  }
  if (current.next < current.list.length) later(step);
  else job = null;
}

// Starts making the codes of `list` as the fields ask for them, from its
// first product again (those already made are passed over at once).
export function makeCodesAhead(list, { barcode, qr }) {
  stopCodesAhead();
  if (!list.length || (!barcode && !qr)) return;
  job = { list, barcode, qr, next: 0, stopped: false };
  later(step);
}

export function stopCodesAhead() {
  if (job) job.stopped = true;
  job = null;
}
