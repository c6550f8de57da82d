// What the values under a column are, read off a sample of its rows: row
// numbers 1…n, barcodes, amounts, availability words, names, links. A
// column is offered for a field only when its values fit the field, and a
// sheet is a product list only when some column reads as names beside a
// column of prices or codes.

import { cellText, isBlankCell, isDateCell, isFormulaCell } from '../sheets/sheet-cell.js';
import { readAmount, readStatus } from '../text/amount-text.js';
import { foldText } from '../text/text-fold.js';
import { normalizeLink } from '../text/link-text.js';
import { isGs1Code } from '../labels/barcode-choice.js';

// Rows looked at per column: enough to tell, few enough for 100,000 rows.
export const SAMPLE_ROWS = 200;
// The share of a column's values that must fit a field for it to be offered.
const FITS = 0.8;

const LINK_LIKE = /^(https?:\/\/|www\.)|^[\w-]+(\.[\w-]+)+\//i;
const CODE_LIKE = /^[\p{L}\d][\p{L}\d._\-/]{0,24}$/u;

function isLinkText(text) {
  return LINK_LIKE.test(text) && normalizeLink(text) !== null;
}

/**
 * columnShape(rows, col, from, isHeading) -> counts over the sampled rows:
 * { filled, amounts, barcodes, statuses, links, dates, texts, codes,
 *   distinctTexts, distinctCodes, inOrder, integers, withUnit, units }.
 * `inOrder` counts the whole numbers that are one more than the whole
 * number before them in the column.
 */
export function columnShape(rows, col, from, isHeading = () => false) {
  const shape = {
    filled: 0, amounts: 0, barcodes: 0, statuses: 0, links: 0, dates: 0, texts: 0, codes: 0,
    distinctTexts: 0, distinctCodes: 0, inOrder: 0, integers: 0, largest: -Infinity,
  };
  const texts = new Set();
  const codes = new Set();
  let previous = null;
  const end = Math.min(rows.length, Math.max(0, from) + SAMPLE_ROWS);
  for (let i = Math.max(0, from); i < end; i++) {
    if (isHeading(i)) continue;
    const cell = rows[i][col];
    if (isBlankCell(cell) || isFormulaCell(cell)) continue;
    shape.filled++;
    if (isDateCell(cell)) {
      shape.dates++;
      continue;
    }
    if (isGs1Code(cell)) shape.barcodes++;
    const amount = readAmount(cell);
    if (!amount.error) {
      shape.amounts++;
      shape.largest = Math.max(shape.largest, amount.amount);
      if (Number.isInteger(amount.amount)) {
        shape.integers++;
        if (previous !== null && amount.amount === previous + 1) shape.inOrder++;
        previous = amount.amount;
      }
      continue;
    }
    const text = cellText(cell);
    if (readStatus(cell) !== null) shape.statuses++;
    else if (isLinkText(text)) shape.links++;
    else {
      shape.texts++;
      texts.add(foldText(text));
      if (CODE_LIKE.test(text) && /\d/.test(text)) {
        shape.codes++;
        codes.add(foldText(text));
      }
    }
  }
  shape.distinctTexts = texts.size;
  shape.distinctCodes = codes.size;
  return shape;
}

const share = (n, shape) => shape.filled > 0 && n >= shape.filled * FITS;

// A column of whole numbers counting up by one, 1…n: a row number.
export function isRowNumbers(shape) {
  return shape.integers >= 3 && share(shape.integers, shape) && shape.inOrder >= (shape.integers - 1) * 0.9;
}

export function isBarcodes(shape) {
  return share(shape.barcodes, shape);
}

export function isAmounts(shape) {
  return share(shape.amounts, shape) && !isRowNumbers(shape) && !isBarcodes(shape);
}

// Amounts that can be prices: not all below 10, as codes, counts and
// scores are (no shop prices everything under 10 rial or toman).
function isPrices(shape) {
  return isAmounts(shape) && shape.largest >= 10;
}

export function isStatuses(shape) {
  return share(shape.statuses, shape);
}

export function isLinks(shape) {
  return share(shape.links, shape);
}

// Words, not numbers, dates or links.
export function isTexts(shape) {
  return share(shape.texts, shape);
}

// Texts, most of them different: what a column of product names holds.
// Codes alone (P-1, P-2) are no names.
export function isNames(shape) {
  return shape.texts >= 1 && isTexts(shape) && shape.distinctTexts >= shape.texts * 0.6
    && shape.codes < shape.texts * 0.5;
}

// Codes, each its own: an SKU column.
export function isCodes(shape) {
  return isBarcodes(shape) || (shape.codes >= 1 && share(shape.codes, shape) && shape.distinctCodes >= shape.codes * 0.9);
}

/**
 * The field a column's values look like, among those not `taken`; null
 * when they fit none. A price field is the first price of `priceFields`
 * not taken; `name` only when `names` is set (a sheet without titles).
 */
export function likelyField(shape, taken, { priceFields, names = false }) {
  if (!shape.filled || isRowNumbers(shape)) return null;
  const free = (field) => (field && !taken.has(field) ? field : null);
  if (isBarcodes(shape)) return free('barcode');
  if (isStatuses(shape)) return free('status');
  if (isPrices(shape)) return free(priceFields.find((f) => !taken.has(f)));
  if (isLinks(shape)) return free('url');
  if (names && isNames(shape)) return free('name');
  return null;
}

// Whether the rows from `from` on read as a product list: a column of
// names beside a column of prices or codes. `cols` are the columns to look at.
export function readsAsProducts(rows, cols, from) {
  const shapes = cols.map((col) => [col, columnShape(rows, col, from)]);
  const names = shapes.filter(([, s]) => isNames(s)).map(([col]) => col);
  if (!names.length) return false;
  return shapes.some(([col, s]) => (isPrices(s) || isCodes(s)) && names.some((n) => n !== col));
}

// How many cells under a column, from `from` on, hold a number.
export function countNumbers(rows, col, from) {
  let n = 0;
  for (let i = Math.max(0, from); i < rows.length; i++) {
    const cell = rows[i][col];
    if (typeof cell === 'number' || (typeof cell === 'string' && cell.trim() !== '' && !readAmount(cell).error)) n++;
  }
  return n;
}
