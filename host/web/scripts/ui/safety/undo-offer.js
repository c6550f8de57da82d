// After an operation that wrote: the notice whose button puts back the data
// from the safety copy taken just before it (one confirmation).

import { safetyCopyReason, restoreSafetyCopy } from '../../data/safety-copies.js';
import { SAFETY_REASON_WORDS } from '../../core/safety/safety-reasons.js';
import { showUndoNotice } from '../app/undo-notice.js';
import { errorText } from '../../core/text/error-text.js';

// `done`, when given, says first what was done.
export function offerUndo(copyId, done = '') {
  const reason = copyId ? safetyCopyReason(copyId) : undefined;
  if (reason === undefined) return;
  const words = SAFETY_REASON_WORDS[reason];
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
