// The import preview's status words that the page does not know: each with
// the rows it stands in, and a choice of the state it means. Until one is
// chosen, its rows keep their old state (a new product is entered «موجود»,
// and the rows are named among the problems).

import { esc } from '../../core/text/format.js';
import { toPersianDigits } from '../../core/text/persian-digits.js';
import { AVAILABLE, UNAVAILABLE, CALL_FOR_PRICE } from '../../core/product/product.js';

const CHOICES = [['', 'نامشخص: وضعیت قبلی می‌ماند'], [AVAILABLE, AVAILABLE], [UNAVAILABLE, UNAVAILABLE], [CALL_FOR_PRICE, CALL_FOR_PRICE]];

/**
 * The words met so far in this preview (a Map folded word -> { text,
 * count }, kept across plans so that a word given a state stays listed),
 * merged with the plan's unknown ones.
 */
export function noteStatusWords(seen, plan) {
  for (const u of plan.unknownStatuses || []) seen.set(u.word, { text: u.text, count: u.count });
  return seen;
}

export function statusWordsMarkup(seen, chosen) {
  return [...seen].map(([word, { text, count }], i) => {
    const id = 'importStatusWord' + i;
    const options = CHOICES.map(([value, label]) => `<option value="${esc(value)}"${(chosen[word] || '') === value ? ' selected' : ''}>${esc(label)}</option>`).join('');
    return `<div class="import-status-word"><label for="${id}">«<bdi>${esc(text)}</bdi>» (${toPersianDigits(count)} ردیف)</label>` +
      `<select id="${id}" class="import-status-choice" data-word="${esc(word)}">${options}</select></div>`;
  }).join('');
}
