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

// Made files are staged in the origin's private file system, on disk: the
// browser keeps Blobs made in the page in memory, and past about 500 MB
// (its own bound, lower still in a private window) such a Blob cannot be
// read, nor downloaded. A staged file stays until the next one is made, at
// least STAGED_KEPT_MS, so that its download has long finished.
const STAGING_FOLDER = 'tovrelin-made-files';
const STAGED_KEPT_MS = 10 * 60 * 1000;
let stagedCount = 0;

// Removes the staged files made more than STAGED_KEPT_MS ago (by their names).
async function dropOldStaged(folder) {
  const names = [];
  for await (const name of folder.keys()) names.push(name);
  const now = Date.now();
  for (const name of names) {
    const made = Number(name.split('-')[0]);
    if (!(now - made < STAGED_KEPT_MS)) await folder.removeEntry(name).catch(() => undefined);
  }
}

// Where the parts (texts and bytes) go: { put(parts), done(type) -> Blob or null }.
function memorySink() {
  const blobs = [];
  return { put: async (parts) => { blobs.push(new Blob(parts)); }, done: async (type) => new Blob(blobs, { type }) };
}

// Texts are written as they are, joined: a Blob made here would stay in
// the browser's memory until the page's garbage is collected, and a few
// hundred megabytes of them are past what it keeps.
async function writeParts(writable, parts) {
  let texts = [];
  for (const part of parts) {
    if (typeof part === 'string') {
      texts.push(part);
      continue;
    }
    if (texts.length) await writable.write(texts.join(''));
    texts = [];
    await writable.write(part);
  }
  if (texts.length) await writable.write(texts.join(''));
}

function writableSink(writable) {
  return { put: (parts) => writeParts(writable, parts), done: async () => null };
}

// A staged file's sink; in memory where the page has no private file
// system (a page opened from disk, say).
async function stagingSink() {
  let folder;
  let handle;
  let writable;
  try {
    folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(STAGING_FOLDER, { create: true });
    await dropOldStaged(folder);
    handle = await folder.getFileHandle(`${Date.now()}-${++stagedCount}`, { create: true });
    writable = await handle.createWritable();
  } catch (e) {
    return memorySink();
  }
  return {
    put: (parts) => writeParts(writable, parts),
    async done(type) {
      await writable.close();
      // A Blob of the file on disk, with the type it is offered with.
      return new Blob([await handle.getFile()], { type });
    },
  };
}

/**
 * A Blob of the texts `pieces` yields (an iterable, or an async one),
 * written as UTF-8 into a staged file: { blob, crc, size }. With `withCrc`,
 * crc and size are the CRC-32 and byte count a stored zip entry of it
 * needs; else null. With `into` (a file's writable), the parts go there
 * instead and blob is null. The page answers between the parts.
 */
export async function backupBlob(pieces, { type = '', withCrc = false, into = null } = {}) {
  const sink = into ? writableSink(into) : await stagingSink();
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
      await sink.put(parts);
      parts = [];
      characters = 0;
      await nextTask();
    }
  }
  await sink.put(parts);
  return { blob: await sink.done(type), crc: withCrc ? crcValue(crc) : null, size: withCrc ? size : null };
}

// A short text as a stored zip entry needs it: { blob, crc, size }.
export function textEntry(text) {
  const { parts, crc, size } = crcOfPieces([text]);
  return { blob: new Blob(parts), crc: crcValue(crc), size };
}
