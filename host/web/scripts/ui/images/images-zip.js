// The images' zip made while they are drawn: each PNG's header and the PNG
// itself become parts of one Blob as it comes (its bytes read once, for the
// CRC), so the page holds one image at a time and the file is ready when
// the last image is made.

import { zipStreamWriter, storedZipSize } from '../../core/outputs/zip-stream.js';
import { imageFileName } from '../../core/outputs/output-names.js';

// Parts gathered before they are folded into one Blob (of Blobs, not copied).
const FOLD_EVERY = 64;

export function imagesZip(listNumber, count) {
  const writer = zipStreamWriter();
  let folded = [];
  let parts = [];
  return {
    async add(index, blob) {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      parts.push(writer.entryHeader(imageFileName(listNumber, index + 1, count), bytes), blob);
      if (parts.length >= FOLD_EVERY) {
        folded = [new Blob([...folded, ...parts])];
        parts = [];
      }
    },
    finish() {
      return new Blob([...folded, ...parts, writer.end()], { type: 'application/zip' });
    },
  };
}

// About how large the zip of `count` images is when each is as large as the first.
export function imagesZipBytes(listNumber, count, imageBytes) {
  const encoder = new TextEncoder();
  const nameBytes = encoder.encode(imageFileName(listNumber, count, count)).length;
  return storedZipSize(Array.from({ length: count }, () => ({ nameBytes, size: imageBytes })));
}
