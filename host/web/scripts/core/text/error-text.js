// What an alert says after a failure, always in Persian. Our own messages
// (Persian sentences thrown as errors) pass as they are; the browser's and
// the engine's errors, whose text is English, are told by their kind.

export const QUOTA_FULL = 'فضای ذخیره‌سازی مرورگر پر است.';
export const NOT_JSON = 'متن فایل JSON معتبر نیست؛ شاید فایل ناقص است یا فایل پشتیبان نیست.';
export const TOO_DEEP = 'داده‌ها بیش از حد تو در تو است و خوانده نمی‌شود.';
export const TOO_LARGE = 'داده‌ها برای مرورگر بیش از حد بزرگ است.';
export const NOT_READABLE = 'فایل خوانده نشد؛ شاید جابه‌جا یا حذف شده یا در برنامه دیگری باز است.';
export const NOT_ALLOWED = 'مرورگر اجازه دسترسی نداد.';
export const NOT_FOUND = 'فایل یا پوشه پیدا نشد؛ شاید حذف یا جابه‌جا شده است.';
export const LOCKED = 'فایل قفل است یا برنامه دیگری از آن استفاده می‌کند.';
export const ABORTED = 'کار نیمه‌کاره متوقف شد.';
export const UNKNOWN_FAILURE = 'خطای پیش‌بینی‌نشده‌ای رخ داد.';

// Any letter of the Persian (Arabic) script: a message we wrote ourselves.
const PERSIAN_LETTER = /[\u0600-\u06FF]/;

function isQuotaError(e) {
  // Older engines name it by code (22) or by their own name.
  return e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22;
}

const BY_NAME = {
  SyntaxError: NOT_JSON,
  NotReadableError: NOT_READABLE,
  NotAllowedError: NOT_ALLOWED,
  SecurityError: NOT_ALLOWED,
  NotFoundError: NOT_FOUND,
  NoModificationAllowedError: LOCKED,
  InvalidModificationError: LOCKED,
  AbortError: ABORTED,
};

// A RangeError: the engine's stack (deep data) or its largest text or array.
function rangeText(message) {
  return /call stack/i.test(message) ? TOO_DEEP : TOO_LARGE;
}

export function errorText(e) {
  const message = e && typeof e.message === 'string' ? e.message.trim() : '';
  if (PERSIAN_LETTER.test(message)) return message;
  if (e == null || typeof e !== 'object') {
    const said = String(e);
    return PERSIAN_LETTER.test(said) ? said : UNKNOWN_FAILURE;
  }
  if (isQuotaError(e)) return QUOTA_FULL;
  if (e.name === 'RangeError' || /call stack|string length|array length/i.test(message)) return rangeText(message);
  if (/out of memory/i.test(message)) return TOO_LARGE;
  return BY_NAME[e.name] || UNKNOWN_FAILURE;
}
