// Reading amounts and availability out of spreadsheet cells as shops write
// them: digits of every script, local separators, unit words, status words.

import { foldText, toAsciiDigits } from './text-fold.js';
import { AVAILABLE, UNAVAILABLE, CALL_FOR_PRICE } from '../product/product.js';
import { RIAL, TOMAN, RIAL_WORDS, TOMAN_WORDS } from '../product/money.js';

// Unit words, folded; either end of the cell, with or without a blank.
// Longest first, so "تومان" is taken whole and not as "ت".
const UNIT_WORDS = [...RIAL_WORDS.map((w) => [w, RIAL]), ...TOMAN_WORDS.map((w) => [w, TOMAN])]
  .sort((a, b) => b[0].length - a[0].length);

// Thousands separators: ASCII and Arabic commas, the Arabic thousands
// separator, apostrophes, and blanks of every kind.
const GROUP_SEPARATORS = /[,\u060C\u066C'\u2019\s\u200B-\u200F\u202F\u2066-\u2069\uFEFF]/g;
const DATE_LIKE = /^\d{1,4}[/-]\d{1,2}[/-]\d{1,4}$/;
const PLAIN_NUMBER = /^\d+(?:\.\d+)?(?:e[+-]?\d+)?$/;
const DOT_GROUPED = /^[1-9]\d{0,2}(?:\.\d{3})+$/;
const GROUPED = /^[1-9]\d{0,2}(?:,\d{3})+(?:\.\d+)?$/;
// Amounts as most sheets write them, read without the steps below: ASCII
// digits alone, or grouped by commas.
const DIGITS = /^\d+$/;
const COMMA_GROUPED = /^[1-9]\d{0,2}(?:,\d{3})+$/;

// The unit word at either end of a folded cell text, and the text without it.
function splitUnit(text) {
  for (const [word, unit] of UNIT_WORDS) {
    if (text.endsWith(word)) {
      const before = text.slice(0, -word.length);
      // A unit word must stand apart from other letters ("ت" inside a word).
      if (!/[\p{L}]$/u.test(before)) return { rest: before.replace(/[.\s]+$/, ''), unit };
    }
    if (text.startsWith(word)) {
      const after = text.slice(word.length);
      if (!/^[\p{L}]/u.test(after)) return { rest: after, unit };
    }
  }
  return { rest: text, unit: null };
}

// A cell's value as an amount: { amount, unit } with unit 'rial', 'toman'
// or null (the column decides), or { error } with error 'empty',
// 'unreadable', 'negative', 'date' or 'formula'. Never 0 for what it
// could not read.
export function readAmount(value) {
  if (value == null) return { error: 'empty' };
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return { error: 'unreadable' };
    return value < 0 ? { error: 'negative', amount: value } : { amount: value, unit: null };
  }
  if (typeof value === 'object') {
    if ('date' in value) return { error: 'date' };
    if ('formula' in value) return { error: 'formula' };
    return { error: 'unreadable' };
  }
  if (DIGITS.test(value)) return { amount: Number(value), unit: null };
  if (COMMA_GROUPED.test(value)) return { amount: Number(value.replace(/,/g, '')), unit: null };
  let text = foldText(value).replace(/[()]/g, (p) => (p === '(' ? '\u0002' : '\u0003'));
  if (text === '') return { error: 'empty' };
  // A unit word in brackets, "125,000 (تومان)", is a unit word.
  text = text.replace(/\u0002\s*([^\u0002\u0003\d]+?)\s*\u0003/g, ' $1').trim();
  // An amount in brackets, as accounts write a negative one.
  let negative = false;
  const bracketed = /^\u0002(.*)\u0003$/.exec(text);
  if (bracketed) {
    negative = true;
    text = bracketed[1].trim();
  }
  if (/[\u0002\u0003]/.test(text)) return { error: 'unreadable' };
  const { rest, unit } = splitUnit(text);
  text = rest.trim();
  if (/^[-\u2212\u2010\u2012\u2013]/.test(text)) {
    negative = true;
    text = text.slice(1).trim();
  } else if (text.startsWith('+')) {
    text = text.slice(1).trim();
  }
  if (DATE_LIKE.test(text) && !negative) return { error: 'date' };
  // The Persian decimal separator is a decimal point.
  text = text.replace(/\u066B/g, '.');
  // Every kind of thousands separator made one ASCII comma, then grouping
  // checked: "12,5" is no amount, not 125.
  const grouped = text.replace(GROUP_SEPARATORS, ',');
  let digits;
  if (PLAIN_NUMBER.test(grouped)) digits = grouped;
  else if (DOT_GROUPED.test(grouped)) digits = grouped.replace(/\./g, '');
  else if (GROUPED.test(grouped)) digits = grouped.replace(/,/g, '');
  else return { error: 'unreadable' };
  // "1.250" has three digits after its one dot: a thousands separator, as
  // rial prices have no fractions.
  if (/^[1-9]\d{0,2}\.\d{3}$/.test(digits)) digits = digits.replace('.', '');
  const amount = Number(digits);
  if (!Number.isFinite(amount)) return { error: 'unreadable' };
  if (negative && amount !== 0) return { error: 'negative', amount: -amount };
  return { amount, unit };
}

// Amounts in toman are stored in rial.
export function toRial(amount, unit) {
  if (unit !== TOMAN) return amount;
  return Number.isInteger(amount) ? amount * 10 : Math.round(amount * 1e5) / 1e4;
}

const UNAVAILABLE_PHRASES = [UNAVAILABLE, 'نا موجود', 'موجود نیست', 'موجود نمی باشد', 'ندارد', 'اتمام موجودی',
  'عدم موجودی', 'تمام شد', 'out of stock', 'unavailable', 'sold out'];
const UNAVAILABLE_WORDS = new Set(['خیر', 'نه', 'no', 'false', '0', 'n']);
const AVAILABLE_WORDS = new Set([AVAILABLE, 'دارد', 'بله', 'آری', 'yes', 'true', '1', 'y', 'available', 'in stock',
  'موجود است', 'موجود میباشد', 'موجود می باشد', 'در انبار']);
// A price given on asking: «تماس بگیرید» and the words shops write for it.
const CALL_WORDS = new Set([CALL_FOR_PRICE, 'تماس', 'تماس بگیر', 'با ما تماس بگیرید', 'استعلام', 'استعلام قیمت',
  'استعلام بگیرید', 'قیمت با تماس', 'call', 'call for price', 'call us', 'ask', 'ask for price', 'price on request']);
const CALL_PHRASES = ['تماس بگیرید', 'استعلام قیمت', 'call for price', 'price on request'];
// "5 عدد", "12 pcs": a count with a word after it.
const COUNT = /^([+-]?\d+(?:[.,]\d+)*)(?:\s*[\p{L}\s.]*)?$/u;

function readQuantity(text) {
  const m = COUNT.exec(text);
  if (!m) return null;
  const n = Number(m[1].replace(/,/g, ''));
  if (!Number.isFinite(n)) return null;
  return n > 0 ? AVAILABLE : UNAVAILABLE;
}

// A status cell as "موجود", "ناموجود", "تماس بگیرید", or null when it says none (an
// empty cell included). In a quantity column a number above 0 is available
// and 0 or less unavailable.
export function readStatus(value, { quantityColumn = false } = {}) {
  if (value == null || typeof value === 'object') return null;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    if (quantityColumn) return value > 0 ? AVAILABLE : UNAVAILABLE;
    if (value === 0) return UNAVAILABLE;
    return value === 1 ? AVAILABLE : null;
  }
  const text = foldText(value).replace(/[.!،؛]+$/, '').trim();
  if (text === '') return null;
  if (UNAVAILABLE_WORDS.has(text)) return UNAVAILABLE;
  if (AVAILABLE_WORDS.has(text)) return AVAILABLE;
  if (UNAVAILABLE_PHRASES.some((p) => text.includes(p))) return UNAVAILABLE;
  if (CALL_WORDS.has(text) || CALL_PHRASES.some((p) => text.includes(p))) return CALL_FOR_PRICE;
  if (quantityColumn) return readQuantity(toAsciiDigits(text));
  if (text.includes(AVAILABLE)) return AVAILABLE;
  return null;
}
