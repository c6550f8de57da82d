// Any file the user picks for the import, read by what its bytes are, not by
// its name: an xlsx or ods package, an old or locked Excel file, or text.
// Every failure is an Error with a Persian sentence (and a code).

import { openZip, zipParts } from './zip-parts.js';
import { scanXml, readAttributes } from './xml-scan.js';
import { readXlsx } from './sheet-xlsx.js';
import { readOds } from './sheet-ods.js';
import { readCsv } from './sheet-csv.js';
import { limitsWith, sheetError } from './sheet-bounds.js';

const OLE2 = [0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1];

function startsWith(bytes, signature) {
  return signature.every((b, i) => bytes[i] === b);
}

function holdsUtf16Name(bytes, name) {
  const pattern = [];
  for (const ch of name) pattern.push(ch.charCodeAt(0), 0);
  outer: for (let i = 0; i + pattern.length <= bytes.length; i++) {
    for (let k = 0; k < pattern.length; k++) if (bytes[i + k] !== pattern[k]) continue outer;
    return true;
  }
  return false;
}

// Compound files: a password-protected xlsx is one, with an EncryptionInfo
// stream; an old workbook has a Workbook (or Book) stream.
function compoundFileError(bytes) {
  if (holdsUtf16Name(bytes, 'EncryptionInfo') || holdsUtf16Name(bytes, 'EncryptedPackage')) return sheetError('encrypted');
  if (holdsUtf16Name(bytes, 'Workbook') || holdsUtf16Name(bytes, 'Book')) return sheetError('xls');
  return sheetError('notSpreadsheet');
}

// Binary files (pictures, PDF, programs) hold control bytes that text
// never holds; UTF-16 text starts with its byte-order mark.
function looksBinary(bytes) {
  if ((bytes[0] === 0xFF && bytes[1] === 0xFE) || (bytes[0] === 0xFE && bytes[1] === 0xFF)) return false;
  const end = Math.min(bytes.length, 8192);
  for (let i = 0; i < end; i++) {
    const b = bytes[i];
    if (b === 0 || (b < 8) || (b > 13 && b < 27 && b !== 26)) return true;
  }
  return false;
}

// The part the package's own relationships name as its main document,
// as spreadsheet programs find the workbook wherever it is; null for none.
async function mainPart(zip, limits) {
  const text = await zipParts(zip, limits).text('_rels/.rels');
  if (!text) return null;
  let target = null;
  scanXml(text, {
    wantText: false,
    open(name, raw) {
      if (name !== 'Relationship' || target) return;
      const a = readAttributes(raw);
      if (/\/officeDocument$/.test(a.Type || '') && a.Target) target = a.Target.replace(/^\//, '');
    },
    close() {},
  });
  return target && zip.file(target) ? target : null;
}

// An OpenDocument file saved with a password: its manifest says how its
// parts were encrypted.
async function isEncryptedOds(zip, limits) {
  const manifest = await zipParts(zip, limits).text('META-INF/manifest.xml');
  return !!manifest && /encryption-data/.test(manifest);
}

async function readPackage(bytes, limits) {
  const zip = await openZip(bytes);
  if (zip.file('xl/workbook.xml')) return readXlsx(zip, limits);
  if (zip.file('xl/workbook.bin')) throw sheetError('xlsb', limits);
  if (zip.file('content.xml')) {
    if (await isEncryptedOds(zip, limits)) throw sheetError('encrypted', limits);
    return readOds(zip, limits);
  }
  const main = await mainPart(zip, limits);
  if (main && /\.bin$/i.test(main)) throw sheetError('xlsb', limits);
  if (main) return readXlsx(zip, limits);
  if (zip.file('EncryptionInfo')) throw sheetError('encrypted', limits);
  throw sheetError('notSpreadsheet', limits);
}

// bytes (Uint8Array or ArrayBuffer) to { kind: 'xlsx'|'ods'|'csv', sheets }
// (a CSV's also with its encoding). options: the bounds of sheet-bounds.js,
// to override; `encoding` reads a text file in that encoding.
export async function readSpreadsheet(bytes, options, { encoding = null } = {}) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const limits = limitsWith(options);
  try {
    if (data[0] === 0x50 && data[1] === 0x4B && [3, 5, 7].includes(data[2]) && data[3] === data[2] + 1) {
      return await readPackage(data, limits);
    }
    if (startsWith(data, OLE2)) throw compoundFileError(data);
    if (looksBinary(data)) throw sheetError('notSpreadsheet', limits);
    return readCsv(data, limits, '', encoding);
  } catch (e) {
    if (e && e.code) throw e;
    // Anything a library says is no sentence for the user.
    throw sheetError('broken', limits);
  }
}
