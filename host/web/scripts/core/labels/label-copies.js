// How many labels each product gets: the number for every product, or the
// product's own number typed in its row; each read in any script's digits,
// and what cannot be read said, never taken as some other number.

import { fmt } from '../text/format.js';
import { readWholeNumber } from './label-counts-text.js';

export const MAX_COPIES = 500;
export const MAX_LABELS = 5000; // in one print: about 200 A4 sheets

/**
 * A number of copies as typed: { count } or { error }, a short Persian
 * reason for beside the field. `min` is 1 for the number of every product,
 * 0 for a product's own (no label for it).
 */
export function readCopies(text, min) {
  const typed = String(text == null ? '' : text).trim();
  if (!typed) return { error: 'خالی است' };
  const count = readWholeNumber(typed, min, MAX_COPIES);
  if (!Number.isNaN(count)) return { count };
  if (Number.isNaN(readWholeNumber(typed, 0, Infinity))) return { error: 'عدد درست نیست' };
  return { error: `باید از ${fmt(min)} تا ${fmt(MAX_COPIES)} باشد` };
}

/**
 * Each product's number of labels: `every` (already read) unless
 * `typed` (id -> text) holds the product's own. { counts, total, problems },
 * `problems` listing [index, reason] of the numbers that cannot be read
 * (their count is null, and no print is made until they are put right).
 */
export function labelCounts(products, every, typed) {
  const counts = new Array(products.length);
  const problems = [];
  let total = 0;
  for (let i = 0; i < products.length; i++) {
    const own = typed.get(products[i].id);
    if (own === undefined) {
      counts[i] = every;
    } else {
      const read = readCopies(own, 0);
      if (read.error) problems.push([i, read.error]);
      counts[i] = read.error ? null : read.count;
    }
    total += counts[i] || 0;
  }
  return { counts, total, problems };
}

// What stops the print: the numbers that cannot be read (the first named),
// no label at all, or more labels than one print holds; '' when none.
export function countsProblemText({ total, problems }, products, typed) {
  if (problems.length) {
    const [index, reason] = problems[0];
    const p = products[index];
    const more = problems.length > 1 ? ` (و ${fmt(problems.length - 1)} کالای دیگر)` : '';
    return `تعداد برچسب «${p.name}»: «${typed.get(p.id)}» ${reason}${more}`;
  }
  if (!total) return 'تعداد برچسب همه کالاها ۰ است: برچسبی برای چاپ نیست';
  if (total > MAX_LABELS) return `${fmt(total)} برچسب بیش از اندازه یک چاپ است؛ تا ${fmt(MAX_LABELS)} برچسب را یک‌جا چاپ کنید`;
  return '';
}

// The line under the list: how many labels of how many products.
export function countsTotalText({ counts, total }) {
  const without = counts.filter((n) => n === 0).length;
  const products = counts.filter((n) => n > 0).length;
  return `${fmt(total)} برچسب برای ${fmt(products)} کالا` + (without ? `؛ ${fmt(without)} کالا بی‌برچسب (تعداد ۰)` : '');
}
