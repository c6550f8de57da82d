import { test } from 'node:test';
import assert from 'node:assert/strict';
import { errorText, QUOTA_FULL } from '../../host/web/scripts/error-text.js';

test('a failure\'s text: its message, or a Persian sentence for a full quota that says nothing', () => {
  const table = [
    // what, error, text
    ['a message is kept', new Error('disk full'), 'disk full'],
    ['a quota error with a message keeps it', new DOMException('disk full', 'QuotaExceededError'), 'disk full'],
    ['a quota error without one', new DOMException('', 'QuotaExceededError'), QUOTA_FULL],
    ['a quota error of an older engine, by its code', { name: 'Error', code: 22, message: '' }, QUOTA_FULL],
    ['blanks are no message', new DOMException('  ', 'QuotaExceededError'), QUOTA_FULL],
    ['another error without message says its name', new DOMException('', 'AbortError'), 'AbortError'],
    ['something thrown that is no error', 'broken', 'broken'],
    ['nothing at all', undefined, 'undefined'],
  ];
  for (const [what, error, text] of table) assert.equal(errorText(error), text, what);
  assert.equal(QUOTA_FULL, 'فضای ذخیره‌سازی مرورگر پر است.');
});
