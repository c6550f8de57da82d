// The currencies a product's cost may be in. One line per currency: its
// code (kept with the cost), its name, the words and signs a sheet writes for
// it (folded text), and, for the two home units, their fixed worth in rial.
// A new currency is one more line.

import { foldText } from '../text/text-fold.js';

export const CURRENCIES = Object.freeze([
  { code: 'IRR', label: 'ریال', words: ['ریال', 'rial', 'irr', 'rls'], rial: '1' },
  { code: 'IRT', label: 'تومان', words: ['تومان', 'تومن', 'toman', 'irt'], rial: '10' },
  { code: 'USD', label: 'دلار آمریکا', words: ['دلار', 'دلار آمریکا', 'usd', 'us$', '$', 'dollar'] },
  { code: 'AED', label: 'درهم امارات', words: ['درهم', 'درهم امارات', 'aed', 'dirham', 'dhs'] },
  { code: 'CNY', label: 'یوان چین', words: ['یوان', 'یوان چین', 'cny', 'rmb', 'yuan', '¥'] },
  { code: 'EUR', label: 'یورو', words: ['یورو', 'eur', 'euro', '€'] },
  { code: 'TRY', label: 'لیر ترکیه', words: ['لیر', 'لیر ترکیه', 'لیره', 'try', 'lira', '₺'] },
]);

const BY_CODE = new Map(CURRENCIES.map((c) => [c.code, c]));

export function currencyOf(code) {
  return BY_CODE.get(code) || null;
}

export function currencyName(code) {
  const c = BY_CODE.get(code);
  return c ? c.label : String(code == null ? '' : code);
}

// The currencies whose rate the user types (the home units have theirs).
export const RATED_CURRENCIES = Object.freeze(CURRENCIES.filter((c) => !c.rial));

// Every word, longest first, so "دلار آمریکا" is taken whole.
const WORDS = CURRENCIES.flatMap((c) => c.words.map((w) => [foldText(w), c.code]))
  .sort((a, b) => b[0].length - a[0].length);

/** The currency a folded title or cell names, or null. */
export function currencyInText(text) {
  const folded = foldText(text);
  for (const [word, code] of WORDS) {
    const at = folded.indexOf(word);
    if (at < 0) continue;
    // A word must stand apart from other letters ("لیر" inside a word).
    const before = folded[at - 1];
    const after = folded[at + word.length];
    if (/^\p{L}$/u.test(word[0]) && before && /\p{L}/u.test(before)) continue;
    if (/\p{L}$/u.test(word) && after && /\p{L}/u.test(after)) continue;
    return { code, at, length: word.length };
  }
  return null;
}
