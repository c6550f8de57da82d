// The parts of a zip package as text, found with JSZip and read under one
// budget of inflated bytes for the whole file: a part is refused by its
// declared size before it is inflated, and by the bytes counted while it
// inflates, since a declared size can lie. A part that inflates past the
// size it declares is broken (JSZip would say so once it had inflated it
// all): it is refused there, so a zip bomb costs no more than its declared
// size. Stored parts are decoded at once, deflated ones inflated by the
// platform where it can; JSZip's stream reads the rest.

import JSZip from 'jszip';
import { sheetError } from './sheet-bounds.js';

export async function openZip(bytes) {
  try {
    return await JSZip.loadAsync(bytes);
  } catch (e) {
    throw sheetError('broken');
  }
}

function decoderFor(chunk) {
  if (chunk.length >= 2 && chunk[0] === 0xFF && chunk[1] === 0xFE) return new TextDecoder('utf-16le');
  if (chunk.length >= 2 && chunk[0] === 0xFE && chunk[1] === 0xFF) return new TextDecoder('utf-16be');
  return new TextDecoder('utf-8');
}

const STORED = '\x00\x00';
const DEFLATED = '\x08\x00';

// The part's bytes as the package holds them and how they are kept, when
// they can be read without JSZip's pipeline (which hands them over in
// small pieces, one task each): stored, or deflated where the platform
// inflates ('deflate-raw'). Else null.
function packedBytes(entry) {
  const data = entry._data;
  const bytes = data && data.compressedContent;
  if (!(bytes instanceof Uint8Array) || !data.compression) return null;
  if (data.compression.magic === STORED) return { stored: true, bytes };
  if (data.compression.magic === DEFLATED && canInflate()) return { stored: false, bytes };
  return null;
}

function canInflate() {
  if (typeof DecompressionStream !== 'function') return false;
  try {
    new DecompressionStream('deflate-raw'); // eslint-disable-line no-new
    return true;
  } catch (e) {
    return false;
  }
}

// { has(path), text(path) }: text resolves with the part's text, or null
// when the package has no such part.
export function zipParts(zip, limits) {
  let used = 0;
  const refuse = () => sheetError('tooBig', limits);
  // The bytes of a part as they come, counted: past what the part declares
  // it is broken, past the budget too big. Returns the error, or null.
  const count = (length, inflated, declared) => {
    used += length;
    if (typeof declared === 'number' && inflated > declared) return sheetError('broken', limits);
    if (used > limits.maxInflatedBytes) return refuse();
    return null;
  };
  return {
    has: (path) => zip.file(path) !== null,
    text(path) {
      const entry = zip.file(path);
      if (!entry) return Promise.resolve(null);
      const declared = entry._data && entry._data.uncompressedSize;
      if (declared > limits.maxInflatedBytes - used) return Promise.reject(refuse());
      const packed = packedBytes(entry);
      if (packed && packed.stored) {
        const { bytes } = packed;
        const error = count(bytes.length, bytes.length, declared) || endError(bytes.length, declared, limits);
        return error ? Promise.reject(error) : Promise.resolve(decoderFor(bytes).decode(bytes));
      }
      if (packed) return inflatedText(packed.bytes, declared, count, limits);
      return streamedText(entry, declared, count, limits);
    },
  };
}

// What the platform's inflater is given at a time: it inflates all it is
// given at once, so a zip bomb's part inflates no further than about a
// thousand times this past what is read.
const INFLATE_SLICE = 16 * 1024;

// A deflated part inflated by the platform as it is read: the bytes go in
// a slice at a time, each once the inflater has room (what it made of the
// one before has been read), and stop going in when the part is refused.
async function inflatedText(bytes, declared, count, limits) {
  const inflater = new DecompressionStream('deflate-raw');
  const writer = inflater.writable.getWriter();
  const reader = inflater.readable.getReader();
  (async () => {
    for (let at = 0; at < bytes.length; at += INFLATE_SLICE) await writer.write(bytes.subarray(at, at + INFLATE_SLICE));
    await writer.close();
  })().catch(() => {
    // The reader fails or was cancelled: it says what went wrong.
  });
  let decoder = null;
  let inflated = 0;
  const pieces = [];
  for (;;) {
    let step;
    try {
      step = await reader.read();
    } catch (e) {
      throw sheetError('broken', limits);
    }
    if (step.done) break;
    const chunk = step.value;
    inflated += chunk.length;
    const error = count(chunk.length, inflated, declared);
    if (error) {
      reader.cancel().catch(() => {});
      throw error;
    }
    if (!decoder) decoder = decoderFor(chunk);
    pieces.push(decoder.decode(chunk, { stream: true }));
  }
  const error = endError(inflated, declared, limits);
  if (error) throw error;
  if (decoder) pieces.push(decoder.decode());
  return pieces.join('');
}

// A part whose bytes end short of the size it declares is broken, as JSZip
// finds it.
function endError(length, declared, limits) {
  return typeof declared === 'number' && length !== declared ? sheetError('broken', limits) : null;
}

// A part read through JSZip's own stream.
function streamedText(entry, declared, count, limits) {
  return new Promise((resolve, reject) => {
    let decoder = null;
    let done = false;
    let inflated = 0;
    const pieces = [];
    const stream = entry.internalStream('uint8array');
    const fail = (error) => {
      if (done) return;
      done = true;
      stream.pause();
      reject(error);
    };
    stream
      .on('data', (chunk) => {
        if (done) return;
        inflated += chunk.length;
        const error = count(chunk.length, inflated, declared);
        if (error) {
          fail(error);
          return;
        }
        if (!decoder) decoder = decoderFor(chunk);
        pieces.push(decoder.decode(chunk, { stream: true }));
      })
      .on('error', () => fail(sheetError('broken', limits)))
      .on('end', () => {
        if (done) return;
        done = true;
        if (decoder) pieces.push(decoder.decode());
        resolve(pieces.join(''));
      })
      .resume();
  });
}
