// A backup file read for a restore: its bytes a slice at a time, decoded as
// UTF-8 and given to the piecewise reader, so no text of the whole file is
// made. A file larger than this machine's memory can restore is refused
// before it is read, with a sentence that says so.

import { backupReader } from '../../core/safety/backup-reader.js';
import { completeBackupParts } from '../../core/safety/backup-file.js';
import { fileSizeText } from '../../core/text/file-size-text.js';

const SLICE_BYTES = 8 << 20;
const GB = 1024 * 1024 * 1024;
// Without the engine's own figure: Chromium's usual heap bound.
const USUAL_HEAP = 4 * GB;

// The largest file a restore takes here. A restore holds every record of
// the file at once, and the database's copy of them while it writes:
// about twice the file. Half the engine's heap bound, and a quarter of the
// machine's memory where the browser tells it.
export function largestRestoreBytes() {
  const heap = (performance.memory && performance.memory.jsHeapSizeLimit) || USUAL_HEAP;
  const device = navigator.deviceMemory ? navigator.deviceMemory * GB / 4 : Infinity;
  return Math.floor(Math.min(heap / 2, device));
}

export function tooLargeText(size, largest) {
  return `این فایل پشتیبان ${fileSizeText(size)} است و برای حافظه این رایانه بیش از حد بزرگ است؛ `
    + `در این مرورگر فایلی تا حدود ${fileSizeText(largest)} بازیابی می‌شود. هیچ تغییری انجام نشد.`;
}

/**
 * What a restore reads of the backup file `blob` (a File, or any Blob):
 * { entries, categories, settings, adText }, as parseCompleteBackup gives
 * for its text. Rejects with a SyntaxError for text that is not JSON, with
 * a Persian sentence for a file or a part of it too large.
 */
export async function readBackupFile(blob) {
  const largest = largestRestoreBytes();
  if (blob.size > largest) throw new Error(tooLargeText(blob.size, largest));
  const reader = backupReader();
  const decoder = new TextDecoder();
  try {
    for (let at = 0; at < blob.size; at += SLICE_BYTES) {
      const bytes = new Uint8Array(await blob.slice(at, at + SLICE_BYTES).arrayBuffer());
      reader.push(decoder.decode(bytes, { stream: true }));
    }
    reader.push(decoder.decode());
    return completeBackupParts(reader.end());
  } catch (e) {
    // Memory ran out after all (the page held much else).
    if (e instanceof RangeError) throw new Error(tooLargeText(blob.size, largest));
    throw e;
  }
}
