// The sale price's history in the product editor, newest first.

import { esc } from '../../core/text/format.js';
import { priceHistoryOf, PRICE_SOURCES } from '../../core/product/price-history.js';
import { displayMoney } from '../../data/settings.js';

function historyDate(at) {
  const date = new Date(at);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString('fa-IR');
}

// Shows the history of `p` (null for a new product: nothing to show).
export function showPriceHistory(p) {
  const box = document.getElementById('ePriceHistory');
  const entries = p ? priceHistoryOf(p, 'price').slice().reverse() : [];
  box.hidden = !entries.length;
  box.querySelector('ol').innerHTML = entries.map((e) =>
    `<li><span class="history-date">${esc(historyDate(e.at))}</span>` +
    `<span class="history-amounts">${displayMoney(e.from)} ← ${displayMoney(e.to)}</span>` +
    `<span class="history-source">${esc(PRICE_SOURCES[e.source] || e.source || '')}</span></li>`).join('');
}
