// What the images window says: which products, how many images, and why
// none can be made.

import { fmt } from '../text/format.js';
import { tickedScopeText } from '../outputs/output-scope-text.js';
import { fileSizeText } from '../text/file-size-text.js';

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

// Above this many images the window asks before it makes them.
export const IMAGES_ASK_ABOVE = 200;
// The first images shown as previews; the rest go into the file unseen.
export const IMAGES_PREVIEWED = 24;

// The question above IMAGES_ASK_ABOVE images: `count` images in a zip of
// about `bytes`, `seconds` to make at the pace of the first; `ticked` when
// they are already of the ticked products.
export function imagesAskText({ count, bytes, seconds, ticked }) {
  const time = seconds >= 90 ? `؛ ساخت آن‌ها حدود ${fmt(Math.round(seconds / 60))} دقیقه طول می‌کشد` : '';
  const tick = ticked ? '' : ' یا کالاهای مورد نظر را در فهرست تیک بزنید و این پنجره را دوباره باز کنید';
  return `این کار ${fmt(count)} تصویر می‌سازد، در یک فایل zip حدود ${fileSizeText(bytes)}${time}. همه ساخته شود؟ می‌توانید فقط یک دسته‌بندی را بسازید${tick}.`;
}

// The file the images go into, and about how large.
export function imagesFileText({ count, bytes }) {
  return count > 1 ? `فایل zip حدود ${fileSizeText(bytes)}.` : `فایل PNG حدود ${fileSizeText(bytes)}.`;
}

export function imagesPreviewedText(count) {
  return count > IMAGES_PREVIEWED ? `پیش‌نمایش ${fmt(IMAGES_PREVIEWED)} تصویر نخست؛ همه ${fmt(count)} تصویر در فایل zip است.` : '';
}
