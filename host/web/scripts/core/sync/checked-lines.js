// The sync folder's files are lines of checked entries:
//
//   <length> <crc32 hex> <json>\n
//
// length counts the json's UTF-8 bytes. A sync service or a power cut can
// leave a file cut anywhere, and another PC may read it while it grows, so
// a reader takes every whole, checked line and stops before a cut one; the
// next read starts from there once the line is whole.

import { crc32 } from '../outputs/zip.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });
const NEWLINE = 10;
const SPACE = 32;
// A header is at most "<16 digits> <8 hex> ".
const LONGEST_HEADER = 26;

export function entryLine(value) {
  const json = JSON.stringify(value);
  const bytes = encoder.encode(json);
  return bytes.length + ' ' + crc32(bytes).toString(16).padStart(8, '0') + ' ' + json + '\n';
}

export function entryBytes(value) {
  return encoder.encode(entryLine(value));
}

function readHeader(bytes, start, end) {
  const firstSpace = bytes.indexOf(SPACE, start);
  if (firstSpace < 0 || firstSpace >= end || firstSpace - start > LONGEST_HEADER) return null;
  const secondSpace = bytes.indexOf(SPACE, firstSpace + 1);
  if (secondSpace < 0 || secondSpace >= end) return null;
  const head = decoder.decode(bytes.subarray(start, secondSpace));
  const m = /^(\d{1,16}) ([0-9a-f]{8})$/.exec(head);
  return m ? { length: Number(m[1]), crc: parseInt(m[2], 16), body: secondSpace + 1 } : null;
}

function checkedValue(bytes, start, end) {
  const header = readHeader(bytes, start, end);
  if (!header || header.body + header.length !== end) return undefined;
  const body = bytes.subarray(header.body, end);
  if (crc32(body) !== header.crc) return undefined;
  try {
    return JSON.parse(decoder.decode(body));
  } catch (e) {
    return undefined;
  }
}

/**
 * The entries of `bytes` (a file's bytes from some line start on).
 * Returns { entries, used, broken }: the values of the whole, checked
 * lines in order; how many bytes were taken (the end of the last ended
 * line: a cut line at the end is left for the next read); how many ended
 * lines failed their check (left out, never half-read).
 */
export function readEntries(bytes) {
  const entries = [];
  let start = 0;
  let broken = 0;
  for (;;) {
    const end = bytes.indexOf(NEWLINE, start);
    if (end < 0) break;
    const value = checkedValue(bytes, start, end);
    if (value === undefined) broken++;
    else entries.push(value);
    start = end + 1;
  }
  return { entries, used: start, broken };
}
