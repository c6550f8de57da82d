// A stored zip written an entry at a time: the caller puts each entry's
// local header and then its bytes wherever it keeps them (Blob parts, so a
// thousand images never sit in the page's memory at once), and the central
// directory at the end. The records are those of makeZip (zip.js): no
// compression, no extras, every entry dated `date` when given (else no
// times); UTF-8 names marked as such.

import { crc32, dosDateTime } from './zip.js';

const ZIP_MAX_ENTRIES = 0xFFFF;
const ZIP_MAX_SIZE = 0xFFFFFFFE;
const LOCAL_HEADER = 30;
const DIRECTORY_HEADER = 46;
const END_RECORD = 22;

// The fields both headers share, from "version needed" to "extra length".
function writeCommon(view, at, flag, crc, size, nameBytes, when) {
  view.setUint16(at, 20, true);
  view.setUint16(at + 2, flag, true);
  view.setUint16(at + 6, when.time, true);
  view.setUint16(at + 8, when.day, true);
  view.setUint32(at + 10, crc, true);
  view.setUint32(at + 14, size, true);
  view.setUint32(at + 18, size, true);
  view.setUint16(at + 22, nameBytes, true);
}

// The bytes a zip of entries with these name lengths (UTF-8 bytes) and
// sizes takes, for saying its size before it is made.
export function storedZipSize(entries) {
  let size = END_RECORD;
  for (const { nameBytes, size: bytes } of entries) size += LOCAL_HEADER + DIRECTORY_HEADER + 2 * nameBytes + bytes;
  return size;
}

export function zipStreamWriter({ date = null } = {}) {
  const when = date ? dosDateTime(date) : { time: 0, day: 0 };
  const encoder = new TextEncoder();
  const placed = [];
  let at = 0;
  return {
    // The local header of the next entry, whose bytes follow it.
    entryHeader(name, bytes) {
      if (placed.length >= ZIP_MAX_ENTRIES) throw new Error('zip: too many entries');
      const nameBytes = encoder.encode(name);
      const flag = /[^\x00-\x7F]/.test(name) ? 0x0800 : 0;
      const crc = crc32(bytes);
      const header = new Uint8Array(LOCAL_HEADER + nameBytes.length);
      const view = new DataView(header.buffer);
      view.setUint32(0, 0x04034B50, true);
      writeCommon(view, 4, flag, crc, bytes.length, nameBytes.length, when);
      header.set(nameBytes, LOCAL_HEADER);
      placed.push({ offset: at, flag, crc, size: bytes.length, nameBytes });
      at += header.length + bytes.length;
      if (at > ZIP_MAX_SIZE) throw new Error('zip: archive would reach 4 GiB');
      return header;
    },
    // The central directory and the end record, after the last entry.
    end() {
      const directoryLength = placed.reduce((n, e) => n + DIRECTORY_HEADER + e.nameBytes.length, 0);
      const out = new Uint8Array(directoryLength + END_RECORD);
      const view = new DataView(out.buffer);
      let p = 0;
      for (const { offset, flag, crc, size, nameBytes } of placed) {
        view.setUint32(p, 0x02014B50, true);
        view.setUint16(p + 4, 20, true);
        writeCommon(view, p + 6, flag, crc, size, nameBytes.length, when);
        view.setUint32(p + 42, offset, true);
        out.set(nameBytes, p + DIRECTORY_HEADER);
        p += DIRECTORY_HEADER + nameBytes.length;
      }
      view.setUint32(p, 0x06054B50, true);
      view.setUint16(p + 8, placed.length, true);
      view.setUint16(p + 10, placed.length, true);
      view.setUint32(p + 12, directoryLength, true);
      view.setUint32(p + 16, at, true);
      return out;
    },
  };
}
