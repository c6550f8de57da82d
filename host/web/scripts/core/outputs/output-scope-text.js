// The line beside the output buttons that says how far the list's search and
// filters, and the "available only" box, narrow what the outputs carry.

import { fmt } from '../text/format.js';

// `total`: products in the store; `listed`: the list's visible products (the
// Excel workbook); `published`: those the catalogue and print carry (the
// box may narrow them further). Empty when nothing is narrowed.
export function outputScopeText({ total, listed, published, search = '', category = '', status = '', onlyAvailable = false }) {
  if (listed >= total && published >= total) return '';
  const reasons = [];
  if (search) reasons.push(`جست‌وجو: ${search}`);
  if (category) reasons.push(`دسته: ${category}`);
  if (status) reasons.push(`وضعیت: ${status}`);
  if (onlyAvailable) reasons.push('فقط کالاهای موجود');
  let text = `خروجی‌ها ${fmt(published)} کالا از ${fmt(total)} کالا را دارند`;
  if (reasons.length) text += ` (${reasons.join('، ')})`;
  // The box leaves the workbook alone.
  if (listed !== published) text += `؛ Excel ${fmt(listed)} کالا`;
  return text;
}

// Which products a window works on, named by what it makes of them (`what`:
// "برچسب", "تصویر"): the ticked ones, or the list's when none is ticked.
export function tickedScopeText(what, { ticked, count, listNarrowed }) {
  if (ticked) return `${what} ${fmt(count)} کالای انتخاب‌شده`;
  if (listNarrowed) return `${what} ${fmt(count)} کالای نمایش داده‌شده در فهرست (کالایی انتخاب نشده است)`;
  return `${what} همه ${fmt(count)} کالا (کالایی انتخاب نشده است)`;
}
