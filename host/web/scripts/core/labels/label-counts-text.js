// What the labels window says about the products it prints: which products
// (the ticked ones or the list), how many have no barcode, and what was
// ticked and does not fit the label size.

import { fmt } from '../text/format.js';
import { LABEL_FIELDS } from './label-fields.js';
import { tickedScopeText } from '../outputs/output-scope-text.js';

export function labelScopeText(scope) {
  return tickedScopeText('برچسب', scope);
}

// `none`: products without an SKU; `unprintable`: codes with characters no
// barcode holds (Persian letters, say).
export function missingBarcodeText({ none, unprintable }) {
  const parts = [];
  if (none) parts.push(`${fmt(none)} کالا کد ندارد`);
  if (unprintable) parts.push(`کد ${fmt(unprintable)} کالا نویسه‌هایی دارد که در بارکد نمی‌آید`);
  return parts.join('؛ ');
}

// `dropped` (field key -> how many of the `count` products lose it, from
// droppedFields in label-fit.js) in words; and a ticked store name that the
// settings do not hold.
export function droppedText(dropped, count, fields, storeName) {
  const parts = LABEL_FIELDS.filter((f) => dropped[f.key]).map((f) =>
    `«${f.label}»` + (dropped[f.key] < count ? ` (در ${fmt(dropped[f.key])} کالا از ${fmt(count)})` : ''));
  const lines = [];
  if (parts.length) {
    lines.push(`روی این اندازه برچسب جا نمی‌شود: ${parts.join('، ')}. اندازه بزرگ‌تری برگزینید یا تیک ${parts.length > 1 ? 'آن‌ها' : 'آن'} را بردارید.`);
  }
  if (fields.store && !storeName) lines.push('«نام فروشگاه» در تنظیمات نوشته نشده است و روی برچسب نمی‌آید.');
  return lines.join(' ');
}

// The copies and the starting place as typed: whole numbers in any script.
export function readWholeNumber(text, min, max) {
  const s = String(text == null ? '' : text).replace(/[\u06F0-\u06F9\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) & 0xF)).trim();
  if (!/^\d+$/.test(s)) return NaN;
  const n = Number(s);
  return n >= min && n <= max ? n : NaN;
}
