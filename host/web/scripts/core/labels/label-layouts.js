// Label stock: A4 sheets of common label sizes, single labels for label
// printers, and one custom size; where each label sits on its page, in mm.

import { toAsciiDigits } from '../text/text-fold.js';
import { toPersianDigits } from '../text/persian-digits.js';

const A4 = { pageWidth: 210, pageHeight: 297 };

function sizeText(width, height) {
  return toPersianDigits(`${width} × ${height}`.replace('.', '٫')).replace(/\./g, '٫');
}

// A sheet's labels centred on the page, touching each other.
function a4Sheet(id, cols, rows, width, height) {
  return {
    id, ...A4, cols, rows, width, height, gapX: 0, gapY: 0,
    side: (A4.pageWidth - cols * width) / 2,
    top: (A4.pageHeight - rows * height) / 2,
    name: `${toPersianDigits(`${cols} × ${rows}`)} برچسب ${sizeText(width, height)} میلی‌متر، برگه A4`,
  };
}

// A label printer's page is the label.
function single(width, height) {
  return {
    id: `single-${width}x${height}`, pageWidth: width, pageHeight: height, cols: 1, rows: 1, width, height,
    gapX: 0, gapY: 0, side: 0, top: 0, name: `تک برچسب ${sizeText(width, height)} میلی‌متر`,
  };
}

export const LABEL_LAYOUTS = Object.freeze([
  a4Sheet('a4-3x7', 3, 7, 70, 42.3),
  a4Sheet('a4-3x8', 3, 8, 70, 37),
  a4Sheet('a4-4x10', 4, 10, 52.5, 29.7),
  a4Sheet('a4-2x4', 2, 4, 105, 74),
  single(40, 30),
  single(50, 30),
  single(60, 40),
]);

export const CUSTOM_LAYOUT = 'custom';
export const CUSTOM_FIELDS = Object.freeze([
  { key: 'width', label: 'پهنای برچسب', min: 15, max: 200 },
  { key: 'height', label: 'بلندی برچسب', min: 10, max: 280 },
  { key: 'cols', label: 'ستون‌ها', min: 1, max: 10, whole: true },
  { key: 'rows', label: 'ردیف‌ها', min: 1, max: 30, whole: true },
  { key: 'top', label: 'حاشیه بالا و پایین', min: 0, max: 50 },
  { key: 'side', label: 'حاشیه راست و چپ', min: 0, max: 50 },
  { key: 'gapX', label: 'فاصله افقی', min: 0, max: 30 },
  { key: 'gapY', label: 'فاصله عمودی', min: 0, max: 30 },
]);
export const CUSTOM_DEFAULTS = Object.freeze({ width: 70, height: 37, cols: 3, rows: 8, top: 0.5, side: 0, gapX: 0, gapY: 0 });

// A number of millimetres as typed: digits of every script, "." "٫" or ","
// as the decimal point. NaN when it is not a number.
export function readMillimetres(text) {
  const s = toAsciiDigits(text == null ? '' : String(text)).trim().replace(/[٫,]/, '.');
  return /^\d+(\.\d+)?$|^\.\d+$/.test(s) ? Number(s) : NaN;
}

// The custom layout from its typed fields: { layout } or { error } naming
// the first field that cannot be used. The page holds the labels and the
// margins on both sides.
export function customLayout(typed) {
  const v = {};
  for (const f of CUSTOM_FIELDS) {
    const n = readMillimetres(typed[f.key]);
    if (Number.isNaN(n)) return { error: `«${f.label}» عدد نیست: «${typed[f.key] == null ? '' : typed[f.key]}»` };
    if (n < f.min || n > f.max || (f.whole && !Number.isInteger(n))) {
      return { error: `«${f.label}» باید ${f.whole ? 'عددی درست ' : ''}از ${toPersianDigits(f.min)} تا ${toPersianDigits(f.max)} باشد` };
    }
    v[f.key] = n;
  }
  const pageWidth = 2 * v.side + v.cols * v.width + (v.cols - 1) * v.gapX;
  const pageHeight = 2 * v.top + v.rows * v.height + (v.rows - 1) * v.gapY;
  if (pageWidth > 1000 || pageHeight > 1000) return { error: 'برگه بزرگ‌تر از یک متر می‌شود' };
  return {
    layout: { id: CUSTOM_LAYOUT, ...v, pageWidth, pageHeight, name: `اندازه دلخواه ${sizeText(v.width, v.height)} میلی‌متر` },
  };
}

export function layoutById(id) {
  return LABEL_LAYOUTS.find((l) => l.id === id) || null;
}

export function labelsPerPage(layout) {
  return layout.cols * layout.rows;
}

// Where the label at `slot` (0 first, right to left then down, as the page
// reads) sits: its page and its offset from the page's top right corner.
export function slotPlace(layout, slot) {
  const perPage = labelsPerPage(layout);
  const onPage = slot % perPage;
  const col = onPage % layout.cols;
  const row = Math.floor(onPage / layout.cols);
  return {
    page: Math.floor(slot / perPage),
    right: round(layout.side + col * (layout.width + layout.gapX)),
    top: round(layout.top + row * (layout.height + layout.gapY)),
  };
}

function round(mm) {
  return Math.round(mm * 1000) / 1000;
}
