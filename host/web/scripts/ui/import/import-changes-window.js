// After an import: the one notice that says what it changed, and the
// window with the new products, the price changes and the status changes
// it counts, amounts in the shop's unit.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { products } from '../../data/store.js';
import { esc, fmt } from '../../core/text/format.js';
import { PRICE_LABELS } from '../../core/product/product.js';
import { displayMoney, currencyLabel } from '../../data/settings.js';
import { pricesBefore, importChanges } from '../../core/import/import-changes.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { showNotice, hideNotice } from '../app/notices.js';

// The prices and statuses as they stand before an import.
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
  return `<table class="changes-table"><thead><tr><th>کالا</th><th>${PRICE_LABELS.price} (${currencyLabel()})</th></tr></thead><tbody>` +
    added.map((p) => `<tr><td class="name">${esc(p.name)}</td><td class="amount">${displayMoney(p.price)}</td></tr>`).join('') +
    '</tbody></table>';
}

function restatedTable(restated) {
  return '<table class="changes-table"><thead><tr><th>کالا</th><th>وضعیت قبل ← بعد</th></tr></thead><tbody>' +
    restated.map(({ p, from, to }) => `<tr><td class="name">${esc(p.name)}</td><td>${esc(from || '—')} ← ${esc(to || '—')}</td></tr>`).join('') +
    '</tbody></table>';
}

// The counts the window lists, in one line.
function countsLine({ added, priced, restated }) {
  return `کالای جدید: ${fmt(added.length)} · تغییر قیمت: ${fmt(priced.length)} · تغییر وضعیت: ${fmt(restated.length)}`;
}

function openImportChanges(changes) {
  const { priced, restated, added } = changes;
  const parts = [`<p class="import-changes-counts">${countsLine(changes)}</p>`];
  if (priced.length) parts.push(`<h3>تغییر قیمت (${fmt(priced.length)} کالا)</h3>${changesTable(priced)}`);
  if (restated.length) parts.push(`<h3>تغییر وضعیت (${fmt(restated.length)} کالا)</h3>${restatedTable(restated)}`);
  if (added.length) parts.push(`<h3>کالاهای جدید (${fmt(added.length)})</h3>${addedTable(added)}`);
  document.getElementById('importChangesBody').innerHTML = parts.join('');
  openDialog('importChangesModal', { focus: 'importChangesClose', onEscape: closeImportChanges });
}

function closeImportChanges() {
  closeDialog('importChangesModal');
  document.getElementById('importChangesBody').replaceChildren();
}

// Before an import is written: the last import's notice goes.
export function clearImportChanges() {
  hideNotice('import');
}

// Says what changed since `noted` (from noteImportPrices), in one notice:
// the window of the changes when there are any, and with `undo` (when the
// data before the import were kept) the button that undoes it.
export function offerImportChanges(noted, undo = null) {
  const changes = importChanges(noted, products);
  const { priced, restated, added } = changes;
  const said = [];
  if (priced.length) said.push(`قیمت ${fmt(priced.length)} کالا تغییر کرد`);
  if (restated.length) said.push(`وضعیت ${fmt(restated.length)} کالا تغییر کرد`);
  if (added.length) said.push(`${fmt(added.length)} کالای جدید اضافه شد`);
  const text = said.length
    ? 'ورود از Excel: ' + said.join(' و ') + '.'
    : 'ورود از Excel: کالایی اضافه نشد و قیمت و وضعیت هیچ کالایی تغییر نکرد.';
  const buttons = [];
  if (said.length) buttons.push({ label: 'نمایش تغییرات', run: () => openImportChanges(changes) });
  if (undo) buttons.push({ label: 'بازگرداندن', run: undo });
  buttons.push({ label: 'بستن', run: () => hideNotice('import') });
  showNotice('import', undo ? text + ' ' + IMPORT_KEPT : text, buttons);
}

const IMPORT_KEPT = 'اطلاعات پیش از ورود از Excel در نسخه‌های ایمنی نگه داشته شد.';

// What came of undoing the import, in the import's notice.
export function sayImportUndo(text) {
  showNotice('import', text, [{ label: 'بستن', run: () => hideNotice('import') }]);
}

export function wireImportChanges() {
  document.getElementById('importChangesClose').addEventListener('click', closeImportChanges);
  closeOnBackdrop('importChangesModal', closeImportChanges);
}
