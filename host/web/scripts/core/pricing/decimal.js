// Rates, margins and costs as the user types them, kept exact: decimal text
// ("1170000", "12.5") read into a whole number and a count of decimal
// places, and worked out as fractions of BigInts, so that no binary fraction
// ever enters what is stored or compared.

import { toAsciiDigits } from '../text/text-fold.js';

// Thousands separators as shops type them: ASCII and Arabic commas, the
// Arabic thousands separator, apostrophes and blanks of every kind.
const GROUP_SEPARATORS = /[,\u060C\u066C'\u2019\s\u200B-\u200F\u202F\u2066-\u2069\uFEFF]/g;
const PLAIN = /^\d+(?:\.\d+)?$/;
const GROUPED = /^\d{1,3}(?:,\d{3})+(?:\.\d+)?$/;

// The longest decimal text kept: far past any rate or margin, and short
// enough that the BigInt sums stay quick.
export const DECIMAL_DIGITS_LIMIT = 30;

/**
 * A decimal typed in any digits, with grouping and the Persian decimal
 * separator: { text } (canonical: no leading zeros, no trailing fraction
 * zeros, '.' as the point), or { error } with 'empty', 'negative' or
 * 'unreadable'. A sign is allowed when `signed`.
 */
export function readDecimal(value, { signed = false } = {}) {
  if (value == null) return { error: 'empty' };
  let text = toAsciiDigits(String(value)).trim();
  if (text === '') return { error: 'empty' };
  let negative = false;
  if (/^[-\u2212\u2010\u2012\u2013]/.test(text)) {
    negative = true;
    text = text.slice(1).trim();
  } else if (text.startsWith('+')) {
    text = text.slice(1).trim();
  }
  text = text.replace(/\u066B/g, '.').replace(/[\u066A%]$/, '').trim();
  const grouped = text.replace(GROUP_SEPARATORS, ',');
  let digits;
  if (PLAIN.test(grouped)) digits = grouped;
  else if (GROUPED.test(grouped)) digits = grouped.replace(/,/g, '');
  else return { error: 'unreadable' };
  if (digits.replace('.', '').length > DECIMAL_DIGITS_LIMIT) return { error: 'unreadable' };
  const canonical = canonicalText(digits);
  if (negative && canonical !== '0') {
    if (!signed) return { error: 'negative' };
    return { text: '-' + canonical };
  }
  return { text: canonical };
}

function canonicalText(digits) {
  let [whole, fraction = ''] = digits.split('.');
  whole = whole.replace(/^0+(?=\d)/, '');
  fraction = fraction.replace(/0+$/, '');
  return fraction ? whole + '.' + fraction : whole;
}

/** Decimal text as { n, scale }: the value is n / 10^scale. */
export function scaled(text) {
  const s = String(text);
  const negative = s.startsWith('-');
  const plain = negative ? s.slice(1) : s;
  const [whole, fraction = ''] = plain.split('.');
  const n = BigInt(whole + fraction);
  return { n: negative ? -n : n, scale: fraction.length };
}

const TEN = 10n;

export function pow10(k) {
  return TEN ** BigInt(k);
}

/** A fraction { num, den } (den > 0) of decimal text. */
export function fractionOf(text) {
  const { n, scale } = scaled(text);
  return { num: n, den: pow10(scale) };
}

export function multiply(a, b) {
  return { num: a.num * b.num, den: a.den * b.den };
}

/** The fraction's decimal text value compared: -1, 0 or 1. */
export function compareFractions(a, b) {
  const left = a.num * b.den;
  const right = b.num * a.den;
  return left < right ? -1 : left > right ? 1 : 0;
}

/** 1 + percent / 100, as a fraction, for percent as decimal text. */
export function percentFactor(percentText) {
  const { n, scale } = scaled(percentText);
  const den = 100n * pow10(scale);
  return { num: den + n, den };
}

// Whole quotient of a fraction rounded as asked: 'up' (towards +∞), 'down'
// (towards −∞), 'nearest' (halves up).
export function roundFraction(num, den, mode) {
  let q = num / den;
  const r = num - q * den;
  if (r === 0n) return q;
  // BigInt division truncates towards zero.
  if (r < 0n) q -= 1n;
  const rest = r < 0n ? r + den : r;
  if (mode === 'up') return q + 1n;
  if (mode === 'down') return q;
  return 2n * rest >= den ? q + 1n : q;
}

/** Decimal text of a whole BigInt divided by 10^scale, trailing zeros dropped. */
export function decimalText(n, scale) {
  const negative = n < 0n;
  const digits = (negative ? -n : n).toString().padStart(scale + 1, '0');
  const whole = digits.slice(0, digits.length - scale);
  const fraction = scale ? digits.slice(digits.length - scale).replace(/0+$/, '') : '';
  return (negative ? '-' : '') + (fraction ? whole + '.' + fraction : whole);
}
