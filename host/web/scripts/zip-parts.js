// The parts of a zip package as text, read with JSZip under one budget of
// inflated bytes for the whole file: a part is refused by its declared size
// before it is inflated, and by the bytes counted while it inflates, since
// a declared size can lie. A part that inflates past the size it declares
// is broken (JSZip would say so once it had inflated it all): it is refused
// there, so a zip bomb costs no more than its declared size.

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

// { has(path), text(path) }: text resolves with the part's text, or null
// when the package has no such part.
export function zipParts(zip, limits) {
  let used = 0;
  const refuse = () => sheetError('tooBig', limits);
  return {
    has: (path) => zip.file(path) !== null,
    text(path) {
      const entry = zip.file(path);
      if (!entry) return Promise.resolve(null);
      const declared = entry._data && entry._data.uncompressedSize;
      if (declared > limits.maxInflatedBytes - used) return Promise.reject(refuse());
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
            used += chunk.length;
            inflated += chunk.length;
            if (typeof declared === 'number' && inflated > declared) {
              fail(sheetError('broken', limits));
              return;
            }
            if (used > limits.maxInflatedBytes) {
              fail(refuse());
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
    },
  };
}
