// The one folding rule for comparing Persian text: what the user typed is
// stored as typed, and only comparisons go through here.

const ZWNJ = '\u200C';

// Persian (U+06F0) and Arabic-Indic (U+0660) digits to ASCII.
const FOREIGN_DIGITS = /[\u06F0-\u06F9\u0660-\u0669]/g;
const HAS_FOREIGN_DIGIT = /[\u06F0-\u06F9\u0660-\u0669]/;

export function toAsciiDigits(s) {
  if (s == null) return '';
  const text = String(s);
  return HAS_FOREIGN_DIGIT.test(text)
    ? text.replace(FOREIGN_DIGITS, (d) => String.fromCharCode(48 + (d.charCodeAt(0) & 0xF)))
    : text;
}

const LETTERS = { '\u064A': '\u06CC', '\u0649': '\u06CC', '\u0643': '\u06A9', '\u0629': '\u0647' };
const ARABIC_LETTERS = /[\u064A\u0649\u0643\u0629]/g;
// Harakat and the superscript alef, and tatweel, carry no meaning for a match.
const MARKS = /[\u064B-\u065F\u0670\u0640]/g;
// Invisible format marks (zero-width space, ZWNJ, ZWJ, direction marks and
// isolates, byte-order mark) and control characters count as blanks, as the
// old header normalisation counted ZWNJ, RLM and BOM.
const BLANK_MARKS = /[\u0000-\u001F\u007F\u061C\u200B-\u200F\u202A-\u202E\u2060\u2066-\u2069\uFEFF]/g;
const BLANKS = /\s+/g;
const PLAIN = /^[\x20-\x7E]*$/;

function fold(s, zwnj) {
  if (s == null) return '';
  let text = String(s);
  if (PLAIN.test(text)) return text.replace(BLANKS, ' ').trim().toLowerCase();
  text = text.normalize('NFKC');
  if (zwnj !== ' ') text = text.split(ZWNJ).join(zwnj);
  return text
    .replace(ARABIC_LETTERS, (ch) => LETTERS[ch])
    .replace(MARKS, '')
    .replace(FOREIGN_DIGITS, (d) => String.fromCharCode(48 + (d.charCodeAt(0) & 0xF)))
    .replace(BLANK_MARKS, ' ')
    .replace(BLANKS, ' ')
    .trim()
    .toLowerCase();
}

// Arabic yeh/kaf as Persian, teh marbuta as heh, no diacritics or tatweel,
// digits of every script as ASCII, ZWNJ and every blank as one space, Latin
// case folded, presentation forms through NFKC.
export function foldText(s) {
  return fold(s, ' ');
}

// Search: a ZWNJ also counts as nothing, so "میلی‌آمپر" is found by
// "میلیآمپر". A text with a ZWNJ folds to both forms, kept apart by a
// character that no folded query holds.
const SEARCH_SEPARATOR = '\u0001';

export function foldForSearch(s) {
  const spaced = foldText(s);
  const text = s == null ? '' : String(s);
  if (!text.includes(ZWNJ)) return spaced;
  const joined = fold(text, '');
  return joined === spaced ? spaced : spaced + SEARCH_SEPARATOR + joined;
}

// A typed query, folded once: one form, or two when it holds a ZWNJ.
export function foldQuery(q) {
  const spaced = foldText(q);
  const text = q == null ? '' : String(q);
  if (!text.includes(ZWNJ)) return [spaced];
  const joined = fold(text, '');
  return joined === spaced ? [spaced] : [spaced, joined];
}

// Whether a text folded by foldForSearch holds a query folded by foldQuery.
export function foldedIncludes(foldedText, foldedQuery) {
  for (const q of foldedQuery) if (foldedText.includes(q)) return true;
  return false;
}
