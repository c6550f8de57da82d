// A text file of comma-, semicolon- or tab-separated values down to rows:
// UTF-8 with or without a byte-order mark, UTF-16 with one, and the old
// Windows Arabic code page when the bytes are no UTF-8 (the sheet says
// which it took, and the user may name another); quoted fields may hold
// separators, line breaks and doubled quotes.

import { SheetGrid } from './sheet-grid.js';

// The encodings a CSV file may be read in, with the names the preview gives them.
export const CSV_ENCODINGS = Object.freeze([
  ['utf-8', 'UTF-8'],
  ['windows-1256', 'Windows-1256 (عربی و فارسی ویندوز)'],
  ['iso-8859-6', 'ISO-8859-6 (عربی)'],
  ['utf-16le', 'UTF-16 LE'],
  ['utf-16be', 'UTF-16 BE'],
  ['windows-1252', 'Windows-1252 (لاتین)'],
]);

// { text, encoding, guessed }: the text in the encoding asked for, else in
// the one its byte-order mark names, else UTF-8, else (guessed) the old
// Windows Arabic code page.
export function decodeBytes(bytes, asked = null) {
  if (asked) return { text: new TextDecoder(asked).decode(bytes), encoding: asked, guessed: false };
  if (bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) return { text: new TextDecoder('utf-8').decode(bytes), encoding: 'utf-8', guessed: false };
  if (bytes[0] === 0xFF && bytes[1] === 0xFE) return { text: new TextDecoder('utf-16le').decode(bytes), encoding: 'utf-16le', guessed: false };
  if (bytes[0] === 0xFE && bytes[1] === 0xFF) return { text: new TextDecoder('utf-16be').decode(bytes), encoding: 'utf-16be', guessed: false };
  try {
    return { text: new TextDecoder('utf-8', { fatal: true }).decode(bytes), encoding: 'utf-8', guessed: false };
  } catch (e) {
    // Persian text saved by old Windows programs.
    return { text: new TextDecoder('windows-1256').decode(bytes), encoding: 'windows-1256', guessed: true };
  }
}

export function decodeText(bytes) {
  return decodeBytes(bytes).text;
}

const SEPARATORS = ['\t', ';', ','];

// The separator of the first line (outside quotes) that appears most;
// Excel's "sep=" line, when there is one, says it outright.
function detectSeparator(text, start) {
  const counts = new Map(SEPARATORS.map((s) => [s, 0]));
  let quoted = false;
  for (let i = start; i < text.length; i++) {
    const ch = text[i];
    if (ch === '"') quoted = !quoted;
    else if (!quoted && (ch === '\n' || ch === '\r')) break;
    else if (!quoted && counts.has(ch)) counts.set(ch, counts.get(ch) + 1);
  }
  let best = ',';
  let most = 0;
  for (const s of SEPARATORS) {
    if (counts.get(s) > most) {
      best = s;
      most = counts.get(s);
    }
  }
  return best;
}

// { kind: 'csv', sheets: [one sheet], encoding, encodingGuessed }; every
// cell is text. `encoding` reads the bytes in that encoding.
export function readCsv(bytes, limits, name = '', encoding = null) {
  const decoded = decodeBytes(bytes, encoding);
  let text = decoded.text;
  if (text.charCodeAt(0) === 0xFEFF) text = text.slice(1);
  let start = 0;
  let separator;
  const hint = /^sep=(.)\r?\n/.exec(text);
  if (hint) {
    separator = hint[1];
    start = hint[0].length;
  } else {
    separator = detectSeparator(text, 0);
  }
  const grid = new SheetGrid(name, limits);
  let record = 1;
  let col = 0;
  grid.beginRow(record);
  const n = text.length;
  let i = start;
  const endRecord = () => {
    grid.endRow();
    record++;
    col = 0;
    grid.beginRow(record);
  };
  while (i < n) {
    let value;
    if (text[i] === '"') {
      // A quoted field runs to the quote not doubled; text after that
      // quote up to the separator belongs to it, as spreadsheet programs read it.
      let j = i + 1;
      const pieces = [];
      for (;;) {
        const q = text.indexOf('"', j);
        if (q < 0) {
          pieces.push(text.slice(j));
          j = n;
          break;
        }
        pieces.push(text.slice(j, q));
        if (text[q + 1] === '"') {
          pieces.push('"');
          j = q + 2;
        } else {
          j = q + 1;
          break;
        }
      }
      let k = j;
      while (k < n && text[k] !== separator && text[k] !== '\n' && text[k] !== '\r') k++;
      value = pieces.join('').replace(/\r\n?/g, '\n') + text.slice(j, k);
      i = k;
    } else {
      let k = i;
      while (k < n && text[k] !== separator && text[k] !== '\n' && text[k] !== '\r') k++;
      value = text.slice(i, k);
      i = k;
    }
    grid.put(col, value);
    if (i >= n) break;
    const ch = text[i];
    if (ch === separator) {
      col++;
      i++;
      // A separator at the very end still opens an (empty) field.
      if (i >= n) grid.checkColumn(col);
    } else {
      i += ch === '\r' && text[i + 1] === '\n' ? 2 : 1;
      endRecord();
    }
  }
  return { kind: 'csv', sheets: [grid.finish()], encoding: decoded.encoding, encodingGuessed: decoded.guessed };
}
