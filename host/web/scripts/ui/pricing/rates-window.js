// «نرخ ارز»: today's rate of each currency, typed by the user with its day,
// and every earlier rate of the one chosen.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { esc } from '../../core/text/format.js';
import { RATED_CURRENCIES, currencyName } from '../../core/pricing/currencies.js';
import { currentRate } from '../../core/pricing/rates.js';
import { persianDecimal } from '../../core/pricing/decimal-text.js';
import { rateBook, saveRate } from '../../data/pricing.js';

const persianDay = new Intl.DateTimeFormat('fa-IR-u-ca-persian', { year: 'numeric', month: 'long', day: 'numeric', timeZone: 'UTC' });

function el(id) {
  return document.getElementById(id);
}

function dayText(date) {
  return persianDay.format(new Date(date + 'T00:00:00Z'));
}

// Today in the user's own calendar day, as an input of type date holds it.
function today() {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

function rowMarkup({ code, label }) {
  const e = currentRate(rateBook(), code);
  return `<tr data-code="${esc(code)}"><th scope="row">${esc(label)}</th>` +
    `<td class="amount">${e ? persianDecimal(e.rate, true) : '—'}</td><td>${e ? esc(dayText(e.date)) : '—'}</td>` +
    `<td><input type="text" class="rate-new bulk-number" inputmode="decimal" autocomplete="off" aria-label="${esc('نرخ تازه ' + label + ' (ریال)')}"></td>` +
    `<td><input type="date" class="rate-date" value="${today()}" aria-label="${esc('تاریخ نرخ ' + label)}"></td></tr>`;
}

function drawRates() {
  el('ratesRows').innerHTML = RATED_CURRENCIES.map(rowMarkup).join('');
  drawHistory();
}

function drawHistory() {
  const code = el('ratesHistoryCurrency').value;
  const list = (rateBook()[code] || []).slice().sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
  el('ratesHistory').innerHTML = list.length
    ? list.map((e) => `<li><span>${esc(dayText(e.date))}</span><span class="amount">${persianDecimal(e.rate, true)} ریال</span></li>`).join('')
    : `<li>برای ${esc(currencyName(code))} هنوز نرخی وارد نشده است.</li>`;
}

function showError(text) {
  el('ratesError').hidden = !text;
  el('ratesError').textContent = text || '';
}

// Every rate typed is saved, or none: the first that does not read is named.
function saveRates() {
  const typed = [...el('ratesRows').querySelectorAll('tr')]
    .map((tr) => ({ code: tr.dataset.code, rate: tr.querySelector('.rate-new').value.trim(), date: tr.querySelector('.rate-date').value, tr }))
    .filter((t) => t.rate !== '');
  if (!typed.length) {
    showError('نرخ تازه‌ای وارد نشده است.');
    return;
  }
  const saved = [];
  for (const t of typed) {
    const done = saveRate(t.code, t.rate, t.date);
    if (done.error) {
      showError(done.error);
      t.tr.querySelector('.rate-new').focus();
      break;
    }
    saved.push(currencyName(t.code));
  }
  if (saved.length) {
    drawRates();
    el('ratesSaved').textContent = 'نرخ ' + saved.join('، ') + ' ذخیره شد. برای قیمت‌های تازه «به‌روزرسانی قیمت‌ها» را بزنید.';
    if (saved.length === typed.length) showError('');
  }
}

export function openRates() {
  showError('');
  el('ratesSaved').textContent = '';
  drawRates();
  openDialog('ratesModal', { focus: el('ratesRows').querySelector('.rate-new'), onEscape: closeRates });
}

function closeRates() {
  closeDialog('ratesModal');
}

export function wireRates({ openReprice }) {
  el('ratesHistoryCurrency').innerHTML = RATED_CURRENCIES.map((c) => `<option value="${esc(c.code)}">${esc(c.label)}</option>`).join('');
  el('ratesHistoryCurrency').addEventListener('change', drawHistory);
  el('ratesSave').addEventListener('click', saveRates);
  el('ratesClose').addEventListener('click', closeRates);
  el('ratesReprice').addEventListener('click', () => {
    closeRates();
    openReprice();
  });
  el('ratesRows').addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' && !ev.isComposing && ev.target.matches('input')) {
      ev.preventDefault();
      saveRates();
    }
  });
  el('openRates').addEventListener('click', openRates);
  closeOnBackdrop('ratesModal', closeRates);
  return {
    update(change) {
      if (change.replaced && el('ratesModal').classList.contains('show')) drawRates();
    },
  };
}
