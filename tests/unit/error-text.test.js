import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  errorText, QUOTA_FULL, NOT_JSON, TOO_DEEP, TOO_LARGE, NOT_READABLE, NOT_ALLOWED, NOT_FOUND, LOCKED, ABORTED, UNKNOWN_FAILURE,
} from '../../host/web/scripts/core/text/error-text.js';

function engineError(run) {
  try {
    run();
  } catch (e) {
    return e;
  }
  throw new Error('did not fail');
}

test('a failure\'s text is Persian: our own messages as they are, the browser\'s and the engine\'s by their kind', () => {
  const deep = () => { const f = () => f(); f(); };
  const table = [
    // what, error, text
    ['our own Persian message passes as it is', new Error('ساختار فایل معتبر نیست'), 'ساختار فایل معتبر نیست'],
    ['a quota error with an English message', new DOMException('The quota has been exceeded.', 'QuotaExceededError'), QUOTA_FULL],
    ['a quota error without one', new DOMException('', 'QuotaExceededError'), QUOTA_FULL],
    ['a quota error of an older engine, by its code', { name: 'Error', code: 22, message: '' }, QUOTA_FULL],
    ['a truncated JSON text', engineError(() => JSON.parse('{"products": [')), NOT_JSON],
    ['a text that is not JSON', engineError(() => JSON.parse('PK\u0003\u0004')), NOT_JSON],
    ['the engine\'s stack', engineError(deep), TOO_DEEP],
    ['a text too long for the engine', new RangeError('Invalid string length'), TOO_LARGE],
    ['a file that cannot be read', new DOMException('The requested file could not be read', 'NotReadableError'), NOT_READABLE],
    ['a permission refused', new DOMException('The request is not allowed', 'NotAllowedError'), NOT_ALLOWED],
    ['a folder removed', new DOMException('A requested file or directory could not be found', 'NotFoundError'), NOT_FOUND],
    ['a file locked', new DOMException('An attempt was made to modify an object', 'NoModificationAllowedError'), LOCKED],
    ['an aborted request', new DOMException('', 'AbortError'), ABORTED],
    ['an English message of no known kind', new TypeError('Cannot read properties of undefined'), UNKNOWN_FAILURE],
    ['something thrown that is no error', 'broken', UNKNOWN_FAILURE],
    ['Persian text thrown as it is', 'خراب شد', 'خراب شد'],
    ['nothing at all', undefined, UNKNOWN_FAILURE],
  ];
  for (const [what, error, text] of table) {
    const said = errorText(error);
    assert.equal(said, text, what);
    assert.doesNotMatch(said.replace('JSON', ''), /[A-Za-z]/, `${what}: no English`);
  }
  assert.equal(QUOTA_FULL, 'فضای ذخیره‌سازی مرورگر پر است.');
});
