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

const ATTRIBUTE = /([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

function localName(name) {
  const colon = name.indexOf(':');
  return colon < 0 ? name : name.slice(colon + 1);
}

// Attribute text (as given to open) to { localName: value }; the first of
// two equal local names wins.
export function readAttributes(raw) {
  const attributes = {};
  ATTRIBUTE.lastIndex = 0;
  let m;
  while ((m = ATTRIBUTE.exec(raw))) {
    const name = localName(m[1]);
    if (name in attributes) continue;
    const value = m[2] ?? m[3];
    attributes[name] = /[&\t\n\r]/.test(value) ? decodeXml(value.replace(/[\t\n\r]/g, ' ')) : value;
  }
  return attributes;
}

// Walks text, calling handler.open(name, rawAttributes, selfClosing),
// handler.close(name) and, while handler.wantText is true,
// handler.text(decodedText). Line ends in text become line feeds.
export function scanXml(text, handler) {
  const n = text.length;
  let i = 0;
  const emit = (piece, raw) => {
    if (!handler.wantText || piece === '') return;
    const normalized = piece.includes('\r') ? piece.replace(/\r\n?/g, '\n') : piece;
    handler.text(raw ? normalized : decodeXml(normalized));
  };
  while (i < n) {
    const lt = text.indexOf('<', i);
    if (lt < 0) {
      emit(text.slice(i), false);
      return;
    }
    if (lt > i) emit(text.slice(i, lt), false);
    const next = text.charCodeAt(lt + 1);
    if (next === 33 /* ! */) {
      if (text.startsWith('<!--', lt)) {
        const end = text.indexOf('-->', lt + 4);
        if (end < 0) return;
        i = end + 3;
      } else if (text.startsWith('<![CDATA[', lt)) {
        const end = text.indexOf(']]>', lt + 9);
        if (end < 0) return;
        emit(text.slice(lt + 9, end), true);
        i = end + 3;
      } else {
        const end = text.indexOf('>', lt + 2);
        if (end < 0) return;
        i = end + 1;
      }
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
      emit(text.slice(lt, j), false);
      i = j;
      continue;
    }
    let nameEnd = lt + 1;
    while (nameEnd < end) {
      const c = text.charCodeAt(nameEnd);
      if (c === 32 || c === 9 || c === 10 || c === 13 || c === 47) break;
      nameEnd++;
    }
    const selfClosing = text.charCodeAt(end - 1) === 47;
    const name = localName(text.slice(lt + 1, nameEnd));
    if (name !== '') handler.open(name, text.slice(nameEnd, selfClosing ? end - 1 : end), selfClosing);
    i = end + 1;
  }
}
