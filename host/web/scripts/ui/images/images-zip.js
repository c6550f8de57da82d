// The images' zip made while they are drawn: each PNG's header and the PNG
// itself become parts of one Blob as they come (its bytes read once, for the
// CRC), so the page never gathers the images' bytes into one buffer, and the
// file is ready when the last image is made. (A file of the origin's private
// file system, written a piece at a time, was tried instead: six times slower
// per image in Chromium, and no less memory.)

import { zipStreamWriter, storedZipSize } from '../../core/outputs/zip-stream.js';
import { imageFileName } from '../../core/outputs/output-names.js';

// Parts gathered before they are folded into one Blob (of Blobs, not copied).
const FOLD_EVERY = 64;

function memorySink() {
  let folded = [];
  let parts = [];
  return {
    write(data) {
      parts.push(data);
      if (parts.length >= FOLD_EVERY) {
        folded = [new Blob([...folded, ...parts])];
        parts = [];
      }
    },
    finish: () => new Blob([...folded, ...parts], { type: 'application/zip' }),
    abort() { folded = []; parts = []; },
  };
}

// Every entry dated `date`.
export function imagesZip(listNumber, count, date = null) {
  const writer = zipStreamWriter({ date });
  const sink = memorySink();
  return {
    async add(index, blob) {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      sink.write(writer.entryHeader(imageFileName(listNumber, index + 1, count), bytes));
      // The PNG Blob itself, not its bytes read here: a part of a Blob, not a copy.
      sink.write(blob);
    },
    finish() {
      sink.write(writer.end());
      return sink.finish();
    },
    abort: () => sink.abort(),
  };
}

// About how large the zip of `count` images is when each is as large as the first.
export function imagesZipBytes(listNumber, count, imageBytes) {
  const encoder = new TextEncoder();
  const nameBytes = encoder.encode(imageFileName(listNumber, count, count)).length;
  return storedZipSize(Array.from({ length: count }, () => ({ nameBytes, size: imageBytes })));
}
