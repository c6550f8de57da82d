// The export package's archive records, byte for byte as JSZip 3.10 writes
// them with `streamFiles` (which the package was first made with, and whose
// files are out there): each entry's local header with zero sizes and CRC,
// its data, a data descriptor; then the central directory and its end. A
// name that is not ASCII is written as UTF-8, flagged so (bit 11) and
// repeated in an Info-ZIP Unicode Path extra field, as JSZip does. Times
// are DOS times of the entry's date in UTC; the "platform" is DOS. No Zip64:
// no field may reach 4 GiB.
//
// The data themselves are the caller's: a stored entry's text goes out as
// its UTF-8 bytes, whose CRC (crcOfPieces) is taken here from the texts
// without writing them out first.

import { crc32, u16, u32, concat } from './zip.js';

export const STORED = 0;
export const DEFLATED = 8;

const LOCAL_HEADER = [0x50, 0x4B, 0x03, 0x04];
const CENTRAL_HEADER = [0x50, 0x4B, 0x01, 0x02];
const CENTRAL_END = [0x50, 0x4B, 0x05, 0x06];
const DATA_DESCRIPTOR = [0x50, 0x4B, 0x07, 0x08];
const ZIP_FIELD_MAX = 0xFFFFFFFF;

// The remainder of one byte, for the byte-at-a-time CRC over text (as fast
// as eight at a time over text in V8, and simpler).
const CRC_TABLE = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    table[n] = c;
  }
  return table;
})();

// A running CRC-32 starts here and is read with crcValue.
export const CRC_START = -1;

export function crcValue(running) {
  return (running ^ -1) >>> 0;
}

// The running CRC continued over the bytes.
export function crcOfBytes(running, bytes) {
  const t = CRC_TABLE;
  let crc = running;
  for (let i = 0; i < bytes.length; i++) crc = (crc >>> 8) ^ t[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

// The running CRC continued over a text that is all ASCII (its UTF-8 bytes
// are its code units), or null when it is not.
export function crcOfAsciiText(running, text) {
  const t = CRC_TABLE;
  let crc = running;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c > 0x7F) return null;
    crc = (crc >>> 8) ^ t[(crc ^ c) & 0xFF];
  }
  return crc;
}

// A text's UTF-8 bytes as TextEncoder gives them (a lone surrogate as
// U+FFFD), written here: for text that is mostly ASCII this is several times
// faster than the browser's encoder.
export function utf8Bytes(text) {
  const n = text.length;
  const bytes = new Uint8Array(n * 3);
  let k = 0;
  for (let i = 0; i < n; i++) {
    let c = text.charCodeAt(i);
    if (c < 0x80) {
      bytes[k++] = c;
    } else if (c < 0x800) {
      bytes[k++] = 0xC0 | (c >> 6);
      bytes[k++] = 0x80 | (c & 0x3F);
    } else {
      if (c >= 0xD800 && c <= 0xDFFF) {
        const next = i + 1 < n ? text.charCodeAt(i + 1) : 0;
        if (c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
          const cp = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
          i++;
          bytes[k++] = 0xF0 | (cp >> 18);
          bytes[k++] = 0x80 | ((cp >> 12) & 0x3F);
          bytes[k++] = 0x80 | ((cp >> 6) & 0x3F);
          bytes[k++] = 0x80 | (cp & 0x3F);
          continue;
        }
        c = 0xFFFD;
      }
      bytes[k++] = 0xE0 | (c >> 12);
      bytes[k++] = 0x80 | ((c >> 6) & 0x3F);
      bytes[k++] = 0x80 | (c & 0x3F);
    }
  }
  return bytes.subarray(0, k);
}

/**
 * A stored entry's data from its texts: { parts, crc, size }, where `parts`
 * are what a Blob takes to give exactly the texts' UTF-8 bytes: an ASCII
 * text as it is, any other as its bytes (utf8Bytes). `running` and `size`
 * continue a CRC and a count begun on earlier texts of the entry.
 */
export function crcOfPieces(texts, running = CRC_START, size = 0) {
  const parts = [];
  let crc = running;
  let bytes = size;
  for (const text of texts) {
    const ascii = crcOfAsciiText(crc, text);
    if (ascii !== null) {
      crc = ascii;
      bytes += text.length;
      parts.push(text);
    } else {
      const encoded = utf8Bytes(text);
      crc = crcOfBytes(crc, encoded);
      bytes += encoded.length;
      parts.push(encoded);
    }
  }
  return { parts, crc, size: bytes };
}

// JSZip's DOS time and date of a Date, in UTC.
function dosTimeDate(date) {
  const time = (((date.getUTCHours() << 6) | date.getUTCMinutes()) << 5) | (date.getUTCSeconds() / 2);
  const day = ((((date.getUTCFullYear() - 1980) << 4) | (date.getUTCMonth() + 1)) << 5) | date.getUTCDate();
  return { time, day };
}

// The name's bytes, flag and extra field.
function nameFields(name) {
  const bytes = new TextEncoder().encode(name);
  if (bytes.length === name.length) return { bytes, flag: 0, extra: new Uint8Array(0) };
  const field = concat([new Uint8Array([1]), u32(crc32(bytes)), bytes]);
  return { bytes, flag: 0x0800, extra: concat([new Uint8Array([0x75, 0x70]), u16(field.length), field]) };
}

function checkSize(n, what) {
  if (n > ZIP_FIELD_MAX - 1) throw new Error('zip: ' + what + ' would reach 4 GiB');
}

/**
 * The records of one entry: { local, descriptor, central(offset) }.
 * entry: { name, date, method (STORED or DEFLATED), crc, compressedSize,
 * size }; `offset` is where its local header starts in the archive.
 */
export function entryRecords({ name, date, method, crc, compressedSize, size }) {
  checkSize(compressedSize, 'entry "' + name + '"');
  checkSize(size, 'entry "' + name + '"');
  const { bytes, flag: nameFlag, extra } = nameFields(name);
  const flag = 0x0008 | nameFlag;
  const { time, day } = dosTimeDate(date);
  // From "version needed" to "extra field length", as both headers have it.
  const common = (withData) => concat([
    new Uint8Array([0x0A, 0x00]), u16(flag), u16(method), u16(time), u16(day),
    u32(withData ? crc : 0), u32(withData ? compressedSize : 0), u32(withData ? size : 0),
    u16(bytes.length), u16(extra.length),
  ]);
  return {
    local: concat([new Uint8Array(LOCAL_HEADER), common(false), bytes, extra]),
    descriptor: concat([new Uint8Array(DATA_DESCRIPTOR), u32(crc), u32(compressedSize), u32(size)]),
    central: (offset) => concat([
      new Uint8Array(CENTRAL_HEADER), u16(0x0014), common(true),
      u16(0), u16(0), u16(0), u32(0), u32(offset), bytes, extra,
    ]),
  };
}

// The end of the central directory.
export function centralEnd(count, centralSize, centralOffset) {
  checkSize(centralOffset, 'archive');
  return concat([new Uint8Array(CENTRAL_END), u16(0), u16(0), u16(count), u16(count), u32(centralSize), u32(centralOffset), u16(0)]);
}

/**
 * One entry of an archive JSZip made with streamFiles (as JSZip makes a
 * deflated entry): { method, crc, compressedSize, size, data }, read from
 * its central directory.
 */
export function entryOfArchive(bytes, index = 0) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  if (view.getUint32(end, true) !== 0x06054B50) throw new Error('zip: no end of central directory');
  let at = view.getUint32(end + 16, true);
  for (let i = 0; i < index; i++) at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  const local = view.getUint32(at + 42, true);
  const compressedSize = view.getUint32(at + 20, true);
  const dataAt = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
  return {
    method: view.getUint16(at + 10, true),
    crc: view.getUint32(at + 16, true),
    compressedSize,
    size: view.getUint32(at + 24, true),
    data: bytes.subarray(dataAt, dataAt + compressedSize),
  };
}
