// What the images window says: which products, how many images, and why
// none can be made.

import { fmt } from '../text/format.js';
import { tickedScopeText } from '../outputs/output-scope-text.js';

export function imagesScopeText(scope) {
  return tickedScopeText('تصویر', scope);
}

// `count` images laid out, all of them made (`ready`) or not yet; `left`
// products left out for being unavailable.
export function imagesCountText({ count, ready, left }) {
  if (!count) return left ? 'همه این کالاها ناموجودند و کنار گذاشته شده‌اند؛ تصویری ساخته نمی‌شود.' : 'کالایی برای ساخت تصویر نیست.';
  const leftText = left ? ` (${fmt(left)} کالای ناموجود کنار گذاشته شد)` : '';
  return ready ? `${fmt(count)} تصویر آماده است${leftText}.` : `${fmt(count)} تصویر ساخته می‌شود${leftText}…`;
}

// The contact parts of the settings that found no room in the footer.
export function footerLeftText(left) {
  return left.length ? `در پایین تصویر جا نشد: ${left.join('، ')}` : '';
}

// How far the making is, beside that line (not read out at every image).
export function imagesProgressText(drawn, count) {
  return drawn < count ? `${fmt(drawn)} از ${fmt(count)}` : '';
}
