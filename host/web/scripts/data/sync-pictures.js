// Pictures in the sync folder: each once, named by the SHA-256 of its bytes
// (pictures/<sha256>.<ext>), written whole under a temporary name first.

import { dataUrlBytes, bytesDataUrl } from '../core/product/picture-field.js';
import { pictureName, pictureTypeOf, temporaryName } from '../core/sync/folder-names.js';
import { textHash } from '../core/text/text-hash.js';
import { readWhole, writeWhole } from './sync-host.js';

const FILE_MARK = 'file:';
const written = new Map(); // textHash of a data URL -> its file name

async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

export function isPictureFile(value) {
  return typeof value === 'string' && value.startsWith(FILE_MARK + 'pictures/');
}

/**
 * The folder's name for a picture (a data URL), writing the file when the
 * folder lacks it (`present`: the names listed). Resolves with the value a
 * change or a snapshot carries ('file:pictures/…'), or '' for a picture of
 * a kind the folder does not take.
 */
export async function pictureValue(dataUrl, present, deviceId) {
  if (!dataUrl) return '';
  const hash = textHash(dataUrl);
  if (written.has(hash)) return FILE_MARK + written.get(hash);
  const read = dataUrlBytes(dataUrl);
  const name = read && pictureName(await sha256Hex(read.bytes), read.type);
  if (!name) return '';
  if (!present.has(name)) {
    await writeWhole(name, temporaryName(name, deviceId), read.bytes);
    present.add(name);
  }
  written.set(hash, name);
  return FILE_MARK + name;
}

// The picture a value names, as a data URL; null when its file has not
// arrived yet.
export async function pictureData(value, present) {
  const name = value.slice(FILE_MARK.length);
  if (!present.has(name)) return null;
  const bytes = await readWhole(name);
  const dataUrl = bytesDataUrl(pictureTypeOf(name), bytes);
  written.set(textHash(dataUrl), name);
  return dataUrl;
}
