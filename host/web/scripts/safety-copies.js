// Safety copies around the operations that replace much of the data
// (import, restore, clearing, group changes): the copy taken just before,
// the notice that offers to put it back, and putting a copy back.
//
// An operation calls takeSafetyCopy(reason) right before it writes, then
// offerUndo(copyId) once it has written.

import { storedWholeData, replaceWholeData } from './whole-data.js';
import { storeSafetyCopy, readSafetyCopy } from './safety-copy-store.js';
import { SAFETY_REASON_WORDS } from './safety-reasons.js';
import { writeBeforeOperationBackup } from './auto-backup.js';
import { flushDescriptionSaves } from './list.js';
import { whileBusy } from './write-guard.js';
import { showReplacedData } from './data-load.js';
import { showUndoNotice } from './undo-notice.js';
import { errorText } from './error-text.js';

export const SAFETY_COPY_DECLINED = 'کار انجام نشد و اطلاعات تغییری نکرد.';

// Reasons of the copies taken since the page opened, for the undo notice.
const copyReasons = new Map();


// Stores the whole data as they are now (pending description saves written
// first), and the pre-operation file of the automatic backup when a folder
// is set. Resolves with the copy's id; when no copy could be made, asks
// whether to go on without one and resolves with 0, or rejects with
// SAFETY_COPY_DECLINED.
// reason: a code of safety-reasons.js.
export async function takeSafetyCopy(reason) {
  let failure;
  try {
    await flushDescriptionSaves();
    const whole = await storedWholeData();
    await writeBeforeOperationBackup(whole, reason);
    const id = await storeSafetyCopy(whole, reason);
    copyReasons.set(id, reason);
    return id;
  } catch (e) {
    failure = e;
  }
  if (confirm('نسخه ایمنی ساخته نشد: ' + errorText(failure) + '\nبدون نسخه ایمنی ادامه می‌دهید؟')) return 0;
  throw new Error(SAFETY_COPY_DECLINED);
}

// Puts the copy back in place of everything (products, categories, store
// settings, ad text); the data it replaces become a copy first. Resolves
// with that copy's id.
export function restoreSafetyCopy(id) {
  return whileBusy(async () => {
    // Read before the new copy is stored, which may push the oldest out.
    const copy = await readSafetyCopy(id);
    const before = await takeSafetyCopy('copy-restore');
    await replaceWholeData(copy);
    showReplacedData(copy.products);
    return before;
  });
}

// After an operation that wrote: the notice whose button puts back the data
// from the copy taken just before it (one confirmation).
// `done`, when given, says first what was done.
export function offerUndo(copyId, done = '') {
  if (!copyId || !copyReasons.has(copyId)) return;
  const words = SAFETY_REASON_WORDS[copyReasons.get(copyId)];
  showUndoNotice((done ? done + ' ' : '') + 'اطلاعات پیش از ' + words + ' در نسخه‌های ایمنی نگه داشته شد.', async () => {
    if (!confirm('اطلاعات پیش از ' + words + ' بازگردانده شود؟ اطلاعات فعلی هم در نسخه‌های ایمنی نگه داشته می‌شود.')) return;
    try {
      await restoreSafetyCopy(copyId);
      showUndoNotice('اطلاعات پیش از ' + words + ' بازگردانده شد.');
    } catch (e) {
      alert('خطا در بازگرداندن: ' + errorText(e));
    }
  });
}
