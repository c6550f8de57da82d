// The export package's archive: entries given as texts in pieces, written as
// the same bytes JSZip wrote them (core/outputs/package-zip.js), but without
// copying a stored entry's text into one buffer first nor passing it through
// JSZip's small steps. A stored entry's pieces go into the archive's Blob as
// they are (the Blob writes a text as UTF-8, as TextEncoder does), their CRC
// taken from the texts; a compressed entry is deflated by JSZip itself, so
// its bytes stay JSZip's. The page gets a breath every few megabytes.

import JSZip from 'jszip';
import {
  STORED, DEFLATED, CRC_START, crcValue, crcOfPieces, entryRecords, centralEnd, entryOfArchive,
} from '../../core/outputs/package-zip.js';
import { pictureCharacters, packageEntryCompression } from '../../core/outputs/package-compression.js';
import { nextTask } from '../../core/app/next-task.js';

// Characters (or bytes) handled between two breaths.
const PIECE_CHARACTERS = 4 << 20;


// A text's UTF-8 bytes in one buffer, as the compressor takes them.
function utf8Of(pieces) {
  const encoder = new TextEncoder();
  let total = 0;
  for (const piece of pieces) total += piece.length;
  let bytes = new Uint8Array(total + (total >> 4) + 1024);
  let used = 0;
  for (const piece of pieces) {
    for (let at = 0; at < piece.length;) {
      const { read, written } = encoder.encodeInto(at ? piece.slice(at) : piece, bytes.subarray(used));
      at += read;
      used += written;
      if (at < piece.length) {
        const larger = new Uint8Array(Math.max(bytes.length * 1.5, used + 3 * (piece.length - at)));
        larger.set(bytes.subarray(0, used));
        bytes = larger;
      }
    }
  }
  return bytes.subarray(0, used);
}

// Deflated by JSZip, read back from a one-entry archive of its own.
async function deflated(entry, onCharacters) {
  const alone = new JSZip();
  alone.file(entry.name, utf8Of(entry.pieces), { compression: entry.compression, date: entry.date });
  let shown = 0;
  const made = await alone.generateAsync({ type: 'uint8array', streamFiles: true }, (meta) => {
    const now = Math.floor((meta.percent / 100) * entry.total);
    if (now > shown) onCharacters(now - shown);
    shown = Math.max(shown, now);
  });
  if (entry.total > shown) onCharacters(entry.total - shown);
  const found = entryOfArchive(made);
  if (found.method !== DEFLATED) throw new Error('zip: the compressor gave no deflated entry');
  return found;
}

// Where the archive's parts go: into blobs of a few megabytes (one Blob of
// everything at once would hold the page), then into the whole; `handled`
// counts the texts gone in, for the percent, and a breath is taken between
// pieces.
function partSink(toHandle, onPercent) {
  let handled = 0;
  let sinceBreath = 0;
  const blobs = [];
  let batch = [];
  let batchSize = 0;
  return {
    handled(characters) {
      handled += characters;
      sinceBreath += characters;
      onPercent(Math.min(100, (handled / Math.max(1, toHandle)) * 100));
    },
    async put(part) {
      batch.push(part);
      batchSize += part.length;
      if (batchSize >= PIECE_CHARACTERS) {
        blobs.push(new Blob(batch));
        batch = [];
        batchSize = 0;
      }
      if (sinceBreath >= PIECE_CHARACTERS) {
        sinceBreath = 0;
        await nextTask();
      }
    },
    blob() {
      blobs.push(new Blob(batch));
      return new Blob(blobs, { type: 'application/zip' });
    },
  };
}

// A stored entry's texts straight into the sink, their CRC taken on the way.
async function putStored(entry, sink) {
  const written = { method: STORED, crc: CRC_START, size: 0 };
  const records = entryRecords({ ...entry, method: STORED, crc: 0, compressedSize: 0, size: 0 });
  await sink.put(records.local);
  for (const piece of entry.pieces) {
    const done = crcOfPieces([piece], written.crc, written.size);
    written.crc = done.crc;
    written.size = done.size;
    sink.handled(piece.length);
    for (const part of done.parts) await sink.put(part);
  }
  written.crc = crcValue(written.crc);
  written.compressedSize = written.size;
  return written;
}

async function archiveBlob(entries, onPercent) {
  let toHandle = 0;
  for (const entry of entries) toHandle += entry.total;
  const sink = partSink(toHandle, onPercent);
  const central = [];
  let offset = 0;
  for (const entry of entries) {
    let written;
    if (entry.compression === 'STORE') written = await putStored(entry, sink);
    else {
      written = await deflated(entry, (n) => sink.handled(n));
      await sink.put(entryRecords({ ...entry, ...written }).local);
      await sink.put(written.data);
    }
    const records = entryRecords({ ...entry, ...written });
    await sink.put(records.descriptor);
    central.push(records.central(offset));
    offset += records.local.length + written.compressedSize + records.descriptor.length;
    // Its texts are in the archive's parts now.
    entry.pieces = null;
  }
  let centralSize = 0;
  for (const record of central) {
    await sink.put(record);
    centralSize += record.length;
  }
  await sink.put(centralEnd(entries.length, centralSize, offset));
  onPercent(100);
  return sink.blob();
}

/**
 * An archive being made: `add(name, pieces)` takes an entry's text in pieces
 * (an iterable of strings, read at once), with the compression its content
 * calls for (package-compression.js); `blob()` then makes the archive, in
 * one pass over the texts (a stored entry's CRC and size go after its data,
 * as a streamed entry has them). onPercent(percent) follows it, never going
 * back. An entry's time is when it is added (unless `date` is given), as
 * JSZip gave it.
 */
export function packageArchive(onPercent = () => {}) {
  const entries = [];
  function add(name, pieceSource, date = new Date()) {
    const pieces = [...pieceSource];
    let total = 0;
    let pictures = 0;
    for (const piece of pieces) {
      total += piece.length;
      pictures += pictureCharacters(piece);
    }
    // JSZip stores an empty entry whatever it was asked.
    const compression = total ? packageEntryCompression(pictures, total) : 'STORE';
    entries.push({ name, pieces, total, compression, date });
  }
  return { add, blob: () => archiveBlob(entries, onPercent) };
}
