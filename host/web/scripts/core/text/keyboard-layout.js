// Text typed on the wrong keyboard layout, read as if typed on the other one.
// The layout mapped is the one Windows calls "Persian" (KBDFA, 0429), the
// usual Persian layout of shop computers; "Persian (Standard)" (ISIRI 9147)
// is not mapped. A USB barcode scanner sends key presses, so a code with
// Latin letters arrives in Persian letters under this layout ("ab-12" comes
// as "شذ-۱۲").

// Latin key -> Persian character, unshifted keys.
const PERSIAN_OF_KEY = {
  q: 'ض', w: 'ص', e: 'ث', r: 'ق', t: 'ف', y: 'غ', u: 'ع', i: 'ه', o: 'خ', p: 'ح', '[': 'ج', ']': 'چ', '\\': 'پ',
  a: 'ش', s: 'س', d: 'ی', f: 'ب', g: 'ل', h: 'ا', j: 'ت', k: 'ن', l: 'م', ';': 'ک', "'": 'گ',
  z: 'ظ', x: 'ط', c: 'ز', v: 'ر', b: 'ذ', n: 'د', m: 'ئ', ',': 'و',
  '0': '۰', '1': '۱', '2': '۲', '3': '۳', '4': '۴', '5': '۵', '6': '۶', '7': '۷', '8': '۸', '9': '۹',
};

// Shifted keys that give a Persian character (the others give the same
// punctuation as the Latin layout). Upper case is read as lower case: codes
// and searches compare without case.
const PERSIAN_OF_SHIFTED_KEY = {
  G: 'ۀ', H: 'آ', C: 'ژ', V: 'ؤ', B: 'إ', N: 'أ', M: 'ء', K: '«', L: '»', T: '،', Y: '؛', '?': '؟',
};

const LATIN_OF_PERSIAN = new Map();
for (const [key, persian] of Object.entries(PERSIAN_OF_SHIFTED_KEY)) LATIN_OF_PERSIAN.set(persian, key.toLowerCase());
for (const [key, persian] of Object.entries(PERSIAN_OF_KEY)) LATIN_OF_PERSIAN.set(persian, key);
// Older versions of the layout give Arabic yeh and kaf on the same keys.
LATIN_OF_PERSIAN.set('ي', 'd');
LATIN_OF_PERSIAN.set('ك', ';');
// Arabic-Indic digits, as some keyboards send them, stand for the same keys.
for (let d = 0; d < 10; d++) LATIN_OF_PERSIAN.set(String.fromCharCode(0x0660 + d), String(d));

const LATIN_LETTER = /[a-z]/i;
const PERSIAN_LETTER = /[\u0600-\u06FF]/;

// What the keys pressed for a Persian text give on the Latin layout;
// characters of neither layout stay as they are.
export function persianKeysAsLatin(text) {
  let out = '';
  for (const ch of String(text == null ? '' : text)) out += LATIN_OF_PERSIAN.has(ch) ? LATIN_OF_PERSIAN.get(ch) : ch;
  return out;
}

// What the keys pressed for a Latin text give on the Persian layout.
export function latinKeysAsPersian(text) {
  let out = '';
  for (const ch of String(text == null ? '' : text)) {
    const lower = ch.toLowerCase();
    if (ch !== lower && PERSIAN_OF_SHIFTED_KEY[ch]) out += PERSIAN_OF_SHIFTED_KEY[ch];
    else if (PERSIAN_OF_KEY[lower] && !/[0-9]/.test(ch)) out += PERSIAN_OF_KEY[lower];
    else out += ch;
  }
  return out;
}

// The text read on the other layout: Persian letters back to the Latin keys,
// or Latin letters to the Persian ones; '' when the text holds letters of
// neither (or of both, which no single wrong layout makes).
export function otherLayoutText(text) {
  const s = String(text == null ? '' : text);
  const persian = PERSIAN_LETTER.test(s.replace(/[\u06F0-\u06F9\u0660-\u0669]/g, ''));
  const latin = LATIN_LETTER.test(s);
  if (persian === latin) return '';
  return persian ? persianKeysAsLatin(s) : latinKeysAsPersian(s);
}
