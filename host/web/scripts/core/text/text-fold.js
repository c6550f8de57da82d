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

// What each UTF-16 unit becomes: KEEP, BLANK (one space for a run), DROP,
// or a replacement unit.
const KEEP = 0;
const BLANK = 1;
const DROP = 2;
const TABLE = new Uint16Array(0x10000);
const set = (from, to, value) => {
  for (let c = from; c <= to; c++) TABLE[c] = value;
};
// Whitespace and invisible format marks (zero-width space, ZWNJ, ZWJ,
// direction marks and isolates, word joiner, byte-order mark) and control
// characters count as blanks, as the old header normalisation counted ZWNJ,
// RLM and BOM.
set(0x00, 0x20, BLANK);
set(0x7F, 0xA0, BLANK);
set(0x1680, 0x1680, BLANK);
set(0x2000, 0x200F, BLANK);
set(0x2028, 0x202F, BLANK);
set(0x205F, 0x2060, BLANK);
set(0x2066, 0x2069, BLANK);
set(0x3000, 0x3000, BLANK);
set(0xFEFF, 0xFEFF, BLANK);
set(0x061C, 0x061C, BLANK);
// Harakat and the superscript alef, and tatweel, carry no meaning for a match.
set(0x064B, 0x065F, DROP);
set(0x0670, 0x0670, DROP);
set(0x0640, 0x0640, DROP);
// Arabic yeh and alef maksura as Persian yeh, kaf as keheh, teh marbuta as heh.
TABLE[0x064A] = 0x06CC;
TABLE[0x0649] = 0x06CC;
TABLE[0x0643] = 0x06A9;
TABLE[0x0629] = 0x0647;
// Persian and Arabic-Indic digits as ASCII.
for (let d = 0; d < 10; d++) {
  TABLE[0x06F0 + d] = 0x30 + d;
  TABLE[0x0660 + d] = 0x30 + d;
}
// Text made only of these needs no NFKC: presentation forms, ligatures,
// full-width letters and other compatibility characters lie outside.
const NFKC_STABLE = /^[\u0000-\u007F\u00A0\u0600-\u0674\u0679-\u06FF\u200B-\u200F]*$/;
const PLAIN = /^[\x20-\x7E]*$/;
const BLANKS = /\s+/g;

// Whether folding leaves a text as it is but for Latin case: every unit
// kept, and blanks only single spaces between other characters. Most names
// and SKUs are such; reading them costs no new string.
function foldsToItself(text) {
  let blank = true;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x20) {
      if (blank) return false;
      blank = true;
    } else if (TABLE[c] !== KEEP) {
      return false;
    } else {
      blank = false;
    }
  }
  return !blank || text === '';
}

function fold(s, zwnj) {
  if (s == null) return '';
  let text = String(s);
  if (PLAIN.test(text)) return text.replace(BLANKS, ' ').trim().toLowerCase();
  if (!NFKC_STABLE.test(text)) text = text.normalize('NFKC');
  if (foldsToItself(text)) return text.toLowerCase();
  let out = '';
  let blank = false;
  for (let i = 0; i < text.length; i++) {
    let c = text.charCodeAt(i);
    if (c === 0x200C && zwnj === '') continue;
    const to = TABLE[c];
    if (to === BLANK) {
      blank = out !== '';
      continue;
    }
    if (to === DROP) continue;
    if (to !== KEEP) c = to;
    if (blank) {
      out += ' ';
      blank = false;
    }
    out += String.fromCharCode(c);
  }
  return out.toLowerCase();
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
