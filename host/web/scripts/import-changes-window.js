// After an import: a notice that offers the list of what it changed in the
// prices, and the window with that list and the new products.

import { products } from './store.js';
import { esc, fmt } from './format.js';
import { PRICE_LABELS } from './product.js';
import { displayMoney, currencyLabel } from './settings.js';
import { pricesBefore, importChanges } from './import-changes.js';
import { closeOnBackdrop } from './chrome.js';
import { showNotice, hideNotice } from './notices.js';

// The prices as they stand before an import.
export function noteImportPrices() {
  return pricesBefore(products);
}

function changesTable(priced) {
  const rows = [];
  for (const { p, changes } of priced) {
    for (const c of changes) {
      rows.push(`<tr><td class="name">${esc(p.name)}</td><td>${esc(PRICE_LABELS[c.field])}</td>` +
        `<td class="amount">${displayMoney(c.from)} ← ${displayMoney(c.to)}</td></tr>`);
    }
  }
  return `<table class="changes-table"><thead><tr><th>کالا</th><th>قیمت</th><th>قبل ← بعد (${currencyLabel()})</th></tr></thead>` +
    `<tbody>${rows.join('')}</tbody></table>`;
}

function addedTable(added) {
  return `<table class="changes-table"><thead><tr><th>کالا</th><th>قیمت فروش (${currencyLabel()})</th></tr></thead><tbody>` +
    added.map((p) => `<tr><td class="name">${esc(p.name)}</td><td class="amount">${displayMoney(p.price)}</td></tr>`).join('') +
    '</tbody></table>';
}

function openImportChanges({ priced, added }) {
  const parts = [];
  if (priced.length) parts.push(`<h3>تغییر قیمت (${fmt(priced.length)} کالا)</h3>${changesTable(priced)}`);
  if (added.length) parts.push(`<h3>کالاهای جدید (${fmt(added.length)})</h3>${addedTable(added)}`);
  document.getElementById('importChangesBody').innerHTML = parts.join('');
  document.getElementById('importChangesModal').classList.add('show');
}

function closeImportChanges() {
  document.getElementById('importChangesModal').classList.remove('show');
  document.getElementById('importChangesBody').replaceChildren();
}

// Offers the changes since `noted` (from noteImportPrices), when there are any.
export function offerImportChanges(noted) {
  const changes = importChanges(noted, products);
  if (!changes.priced.length && !changes.added.length) {
    hideNotice('import');
    return;
  }
  const said = [];
  if (changes.priced.length) said.push(`قیمت ${fmt(changes.priced.length)} کالا تغییر کرد`);
  if (changes.added.length) said.push(`${fmt(changes.added.length)} کالای جدید اضافه شد`);
  showNotice('import', 'ورود از Excel: ' + said.join(' و ') + '.', [
    { label: 'نمایش تغییرات', run: () => openImportChanges(changes) },
    { label: 'بستن', run: () => hideNotice('import') },
  ]);
}

export function wireImportChanges() {
  document.getElementById('importChangesClose').addEventListener('click', closeImportChanges);
  closeOnBackdrop('importChangesModal', closeImportChanges);
}
