// Backup files made as Blobs of parts, never as one text: the products'
// pictures read a batch at a time, and the text written a product at a
// time (core/safety/backup-pieces.js) into blobs of a few megabytes, so a
// shop of any size backs up with only a batch of pictures in memory.

import { backupHeadPiece, productPieces, backupTailPiece } from '../core/safety/backup-pieces.js';
import { CRC_START, crcValue, crcOfPieces } from '../core/outputs/package-zip.js';
import { nextTask } from '../core/app/next-task.js';
import { withPictures } from './pictures.js';

// Products whose pictures are read in one go.
const PICTURE_BATCH = 200;
// Characters gathered before they become a blob of their own (one Blob of
// many thousand small texts would hold the page at once).
const PART_CHARACTERS = 4 << 20;

/**
 * The backup of `products` (as the store holds them: a picture stored apart
 * is read for the file) between the members `head` and `tail`
 * (backupMembers, completeBackupMembers): the pieces of its text, each
 * batch's pictures read just before its products are written.
 */
export async function* backupPiecesWithPictures({ head, tail }, products) {
  yield backupHeadPiece(head, products.length);
  for (let from = 0; from < products.length; from += PICTURE_BATCH) {
    const batch = await withPictures(products.slice(from, from + PICTURE_BATCH));
    for (let i = 0; i < batch.length; i++) yield* productPieces(batch[i], from + i === products.length - 1);
  }
  yield backupTailPiece(tail, products.length);
}

/**
 * A Blob of the texts `pieces` yields (an iterable, or an async one),
 * written as UTF-8: { blob, crc, size }. With `withCrc`, crc and size are
 * the CRC-32 and byte count a stored zip entry of it needs; else null.
 * The page answers between the blobs.
 */
export async function backupBlob(pieces, { type = '', withCrc = false } = {}) {
  const blobs = [];
  let parts = [];
  let characters = 0;
  let crc = CRC_START;
  let size = 0;
  for await (const piece of pieces) {
    if (withCrc) {
      const done = crcOfPieces([piece], crc, size);
      crc = done.crc;
      size = done.size;
      parts.push(...done.parts);
    } else parts.push(piece);
    characters += piece.length;
    if (characters >= PART_CHARACTERS) {
      blobs.push(new Blob(parts));
      parts = [];
      characters = 0;
      await nextTask();
    }
  }
  blobs.push(new Blob(parts));
  return { blob: new Blob(blobs, { type }), crc: withCrc ? crcValue(crc) : null, size: withCrc ? size : null };
}
