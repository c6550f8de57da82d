// A forward-only XML scanner for spreadsheet parts. Every step moves past
// what it has read, so an unclosed tag, quote, comment or element costs
// one pass over the text rather than one pass per tag. Element and
// attribute names are given without their prefixes. Nothing is validated:
// a part that is not well formed yields what can be read of it.

const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
const REFERENCE = /&(#x[0-9a-fA-F]{1,6}|#[0-9]{1,7}|[a-zA-Z]+);/g;

function codePoint(n) {
  return n > 0 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF) ? String.fromCodePoint(n) : '\uFFFD';
}

// Character references and the five named entities resolved; other
// entities are left as written (no document type is ever read).
export function decodeXml(text) {
  if (!text.includes('&')) return text;
  return text.replace(REFERENCE, (whole, ref) => {
    if (ref[0] !== '#') return ENTITIES[ref] ?? whole;
    return codePoint(ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : Number(ref.slice(1)));
  });
}

function localName(name) {
  const colon = name.indexOf(':');
  return colon < 0 ? name : name.slice(colon + 1);
}

// The blanks of a regular expression's \s.
function isSpace(c) {
  return (c >= 9 && c <= 13) || c === 32 || c === 0xA0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200A)
    || c === 0x2028 || c === 0x2029 || c === 0x202F || c === 0x205F || c === 0x3000 || c === 0xFEFF;
}

// What may be in a name: anything but a blank, "=", "/" or ">".
function isNameUnit(c) {
  return c !== 61 && c !== 47 && c !== 62 && !isSpace(c);
}

const NEEDS_DECODING = /[&\t\n\r]/;

// Which of the wanted local names the name at raw[start, end) is, or -1;
// compared in place.
function wantedAt(raw, start, end, wanted) {
  let local = start;
  for (let k = start; k < end; k++) {
    if (raw.charCodeAt(k) === 58 /* : */) {
      local = k + 1;
      break;
    }
  }
  for (let w = 0; w < wanted.length; w++) {
    if (wanted[w].length === end - local && raw.startsWith(wanted[w], local)) return w;
  }
  return -1;
}

// Reads the attributes of attribute text (as given to open): a name, "="
// and a quoted value, blanks around "=" allowed; whatever does not read as
// one is passed over, as the pattern
// /([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g would pass over it. Of two
// equal local names the first counts. With `wanted` (local names) the
// values go into the array `into` at their name's place; else into the
// object `into` by name.
function scanAttributes(raw, wanted, into) {
  const n = raw.length;
  let i = 0;
  while (i < n) {
    if (!isNameUnit(raw.charCodeAt(i))) {
      i++;
      continue;
    }
    const nameStart = i;
    while (i < n && isNameUnit(raw.charCodeAt(i))) i++;
    const nameEnd = i;
    let j = nameEnd;
    while (j < n && isSpace(raw.charCodeAt(j))) j++;
    if (raw.charCodeAt(j) !== 61 /* = */) continue;
    j++;
    while (j < n && isSpace(raw.charCodeAt(j))) j++;
    const quote = raw.charCodeAt(j);
    if (quote !== 34 && quote !== 39) continue;
    const close = raw.indexOf(quote === 34 ? '"' : "'", j + 1);
    if (close < 0) continue;
    i = close + 1;
    let at;
    if (wanted !== null) {
      at = wantedAt(raw, nameStart, nameEnd, wanted);
      if (at < 0 || into[at] !== undefined) continue;
    } else {
      at = localName(raw.slice(nameStart, nameEnd));
      if (at in into) continue;
    }
    const value = raw.slice(j + 1, close);
    into[at] = NEEDS_DECODING.test(value) ? decodeXml(value.replace(/[\t\n\r]/g, ' ')) : value;
  }
  return into;
}

// Attribute text to { localName: value }.
export function readAttributes(raw) {
  return scanAttributes(raw, null, {});
}

// The values of the `wanted` local names in attribute text, in their
// order; undefined for those it lacks. Readers of thousands of cells ask
// for the few they use.
export function attributeValues(raw, wanted) {
  return scanAttributes(raw, wanted, new Array(wanted.length).fill(undefined));
}

// Text between tags to the handler, while it wants text: line ends made
// line feeds, references resolved unless the text is raw (CDATA).
function emit(handler, piece, raw) {
  if (!handler.wantText || piece === '') return;
  const normalized = piece.includes('\r') ? piece.replace(/\r\n?/g, '\n') : piece;
  handler.text(raw ? normalized : decodeXml(normalized));
}

// Past a "<!" at lt: a comment, a CDATA section (its text given to the
// handler) or a declaration. Returns where to go on, or -1 when it is never
// closed and nothing more can be read.
function skipDeclaration(text, lt, handler) {
  if (text.startsWith('<!--', lt)) {
    const end = text.indexOf('-->', lt + 4);
    return end < 0 ? -1 : end + 3;
  }
  if (text.startsWith('<![CDATA[', lt)) {
    const end = text.indexOf(']]>', lt + 9);
    if (end < 0) return -1;
    emit(handler, text.slice(lt + 9, end), true);
    return end + 3;
  }
  const end = text.indexOf('>', lt + 2);
  return end < 0 ? -1 : end + 1;
}

// The start tag from lt to its ">" at end, given to handler.open.
function openTag(text, lt, end, handler) {
  let nameEnd = lt + 1;
  while (nameEnd < end) {
    const c = text.charCodeAt(nameEnd);
    if (c === 32 || c === 9 || c === 10 || c === 13 || c === 47) break;
    nameEnd++;
  }
  const selfClosing = text.charCodeAt(end - 1) === 47;
  const name = localName(text.slice(lt + 1, nameEnd));
  if (name !== '') handler.open(name, text.slice(nameEnd, selfClosing ? end - 1 : end), selfClosing);
}

// Walks text, calling handler.open(name, rawAttributes, selfClosing),
// handler.close(name) and, while handler.wantText is true,
// handler.text(decodedText). Line ends in text become line feeds.
export function scanXml(text, handler) {
  const n = text.length;
  let i = 0;
  while (i < n) {
    const lt = text.indexOf('<', i);
    if (lt < 0) {
      emit(handler, text.slice(i), false);
      return;
    }
    if (lt > i) emit(handler, text.slice(i, lt), false);
    const next = text.charCodeAt(lt + 1);
    if (next === 33 /* ! */) {
      i = skipDeclaration(text, lt, handler);
      if (i < 0) return;
      continue;
    }
    if (next === 63 /* ? */) {
      const end = text.indexOf('?>', lt + 2);
      if (end < 0) return;
      i = end + 2;
      continue;
    }
    if (next === 47 /* / */) {
      const end = text.indexOf('>', lt + 2);
      if (end < 0) return;
      handler.close(localName(text.slice(lt + 2, end).trim()));
      i = end + 1;
      continue;
    }
    // A start tag: find its end, stepping over quoted attribute values.
    let j = lt + 1;
    let end = -1;
    while (j < n) {
      const c = text.charCodeAt(j);
      if (c === 62 /* > */) {
        end = j;
        break;
      }
      if (c === 34 || c === 39) {
        const close = text.indexOf(c === 34 ? '"' : "'", j + 1);
        if (close < 0) return;
        j = close + 1;
      } else if (c === 60 /* < */) {
        break;
      } else {
        j++;
      }
    }
    if (end < 0) {
      // A "<" that opens no tag: read it as text and go on after it.
      if (j >= n) return;
      emit(handler, text.slice(lt, j), false);
      i = j;
      continue;
    }
    openTag(text, lt, end, handler);
    i = end + 1;
  }
}
