// Safety copies around the operations that replace or change much of the
// data (import, restore, group changes, putting a copy back): the whole
// data are kept just before, so the operation can be undone.

import { storedTexts, replaceWholeData } from './whole-data.js';
import { storeSafetyCopy, readSafetyCopy, heldPictureKeys, HeldPictureGone } from './safety-copy-store.js';
import { readCopySource } from './safety-copy-source.js';
import { writeBeforeOperationBackup } from './auto-backup.js';
import { flushDescriptionSaves } from './description-saves.js';
import { whileBusy } from './write-guard.js';
import { adoptReplacedData } from './load.js';
import { giveKeys } from './product-keys.js';
import { replacementSet } from './replacement-set.js';
import { writeLogged } from './change-log.js';
import { SAFETY_REASON_WORDS } from '../core/safety/safety-reasons.js';

export const SAFETY_COPY_DECLINED = 'کار انجام نشد و اطلاعات تغییری نکرد.';

// Reasons of the copies taken since the page opened, for the undo notice.
const copyReasons = new Map();

// Asked, with the error, when no copy could be made: whether to go on
// without one. The page asks the user (see main.js).
let goOnWithoutCopy = () => false;

export function askToGoOnWithoutCopy(ask) {
  goOnWithoutCopy = ask;
}

// Stores the whole data as they are now (pending description saves written
// first), and the pre-operation file of the automatic backup when a folder
// is set. Resolves with the copy's id; when no copy could be made and going
// on without one was chosen, with 0; else rejects with SAFETY_COPY_DECLINED.
// reason: a code of core/safety/safety-reasons.js.
export async function takeSafetyCopy(reason) {
  let failure;
  try {
    await flushDescriptionSaves();
    // The folder's file reads the whole data itself, when a folder is set.
    await writeBeforeOperationBackup(null, reason);
    const id = await storeCopyOfStoredData(reason);
    copyReasons.set(id, reason);
    return id;
  } catch (e) {
    failure = e;
  }
  if (goOnWithoutCopy(failure)) return 0;
  const declined = new Error(SAFETY_COPY_DECLINED);
  declined.safetyCopyDeclined = true;
  throw declined;
}

// Only the pictures the copies do not hold are read. Should one they held
// go in the meantime (an older copy dropped), the copy is made again with
// every picture read.
async function storeCopyOfStoredData(reason) {
  const local = storedTexts();
  try {
    return await storeSafetyCopy({ ...await readCopySource(heldPictureKeys()), local }, reason);
  } catch (e) {
    if (!(e instanceof HeldPictureGone)) throw e;
    return storeSafetyCopy({ ...await readCopySource(Promise.resolve(new Set())), local }, reason);
  }
}

/**
 * Runs `operation` right after a safety copy of the data as they are.
 * Resolves with { copyId, result }; copyId is 0 when the user chose to go
 * on without a copy. Rejects, without running the operation, when there is
 * no copy and the user chose not to go on.
 */
export async function withSafetyCopy(reason, operation) {
  const copyId = await takeSafetyCopy(reason);
  const result = await operation();
  return { copyId, result };
}

// The reason of a copy taken since the page opened, or undefined.
export function safetyCopyReason(copyId) {
  return copyReasons.get(copyId);
}

// Puts the copy back in place of everything (products, categories, store
// settings, ad text); the data it replaces become a copy first. Resolves
// with that copy's id.
export function restoreSafetyCopy(id) {
  return whileBusy(async () => {
    // Read before the new copy is stored, which may push the oldest out.
    const copy = await readSafetyCopy(id);
    giveKeys(copy.products);
    const changeSet = replacementSet('undo', SAFETY_REASON_WORDS['copy-restore'], copy.products, copy.local || {});
    const { copyId } = await withSafetyCopy('copy-restore', () => writeLogged(changeSet, () => replaceWholeData(copy)));
    adoptReplacedData(copy.products, changeSet);
    return copyId;
  });
}
