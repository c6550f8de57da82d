// What the user sees of a group change: the notice that offers to undo it,
// and what went wrong. The change itself is data/group-changes.js's.

import {
  commitPatches as storePatches, commitRemovals as storeRemovals, undoLastGroupChange as undoStoredGroupChange,
} from '../../data/group-changes.js';
import { showNotice, hideNotice } from '../app/notices.js';
import { errorText } from '../../core/text/error-text.js';

function offerUndo(message) {
  showNotice('undo', message, [{ label: 'بازگرداندن', run: undoLastGroupChange }]);
}

// A declined safety copy is said as a group change not done; a failed
// write by what it was.
async function runGroupChange(commit, failedWords, message) {
  try {
    await commit();
  } catch (e) {
    alert((e.safetyCopyDeclined ? 'تغییر گروهی انجام نشد: ' : failedWords) + errorText(e));
    return false;
  }
  offerUndo(message);
  return true;
}

// Applies the patches and writes their products in one write; resolves
// with whether it did.
export function commitPatches(patches, reason, message, op = 'group') {
  return runGroupChange(() => storePatches(patches, reason, op), 'خطا در ذخیره تغییر گروهی: ', message);
}

// Removes the products from the list and the database in one write.
export function commitRemovals(list, reason, message) {
  return runGroupChange(() => storeRemovals(list, reason), 'خطا در حذف کالاها: ', message);
}

export async function undoLastGroupChange() {
  let count;
  try {
    count = await undoStoredGroupChange();
  } catch (e) {
    alert('خطا در بازگرداندن تغییر: ' + errorText(e));
    return;
  }
  if (count === null) return;
  const said = count ? 'تغییر بازگردانده شد.' : 'کالاهای این تغییر دیگر در لیست نیستند؛ چیزی بازگردانده نشد.';
  showNotice('undo', said, [{ label: 'بستن', run: () => hideNotice('undo') }]);
}
