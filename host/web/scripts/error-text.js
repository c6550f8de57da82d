// What an alert says after a failure: the error's own message, or a Persian
// sentence where the browser gives none (a full storage quota comes with an
// empty message).

export const QUOTA_FULL = 'فضای ذخیره‌سازی مرورگر پر است.';

function isQuotaError(e) {
  if (!e) return false;
  // Older engines name it by code (22) or by their own name.
  return e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22;
}

export function errorText(e) {
  const message = e && typeof e.message === 'string' ? e.message.trim() : '';
  if (message !== '') return message;
  if (isQuotaError(e)) return QUOTA_FULL;
  if (e && e.name) return String(e.name);
  return String(e);
}
