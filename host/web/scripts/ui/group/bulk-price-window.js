// The group price change window: the choices, a live preview of every
// product in scope, and applying exactly what the preview shows.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { filtered } from '../../data/store.js';
import { esc, fmt, nowIso } from '../../core/text/format.js';
import { PRICE_FIELDS, PRICE_LABELS } from '../../core/product/product.js';
import { appSettings, currencyLabel } from '../../data/settings.js';
import { moneyText } from '../../core/product/money.js';
import {
  BULK_OPERATIONS, ROUND_MODES, ROUND_STEPS, readBulkPlan, bulkPreview, bulkPatches, usesPercent, offersZeroPrices,
} from '../../core/product/bulk-price.js';
import { closeOnBackdrop, updateCurrencyUI } from '../app/chrome.js';
import { selectedProducts } from '../../data/selection.js';
import { commitPatches } from './group-commit.js';

const CUSTOM_STEP = 'custom';
const REFUSED_NAMES_SHOWN = 5;

const STATE_NOTES = {
  change: '',
  same: 'بدون تغییر',
  zero: 'قیمت صفر است؛ تغییر نمی‌کند',
  noSource: 'قیمت مبنا صفر است؛ تغییر نمی‌کند',
  refused: 'رد شد: کمتر از صفر',
};

// While the window is open: the products in scope and, per product, what
// the preview says ({ state, from, to }, state null while the choices do not
// read). Only the rows in and near view are in the document, so a
// recomputation costs the same for 10 products as for 10,000.
let bulkScope = [];
let bulkResults = [];
let bulkApplying = false;
let bulkDrawn = { first: -1, last: -1 };

const BULK_ROW_HEIGHT = 32; // px, as the style sheet fixes it
const BULK_ROWS_AROUND = 15;  // rows drawn beyond each edge of the view

function bulkEl(id) {
  return document.getElementById(id);
}

function optionsOf(pairs) {
  return pairs.map(([value, label]) => `<option value="${esc(value)}">${esc(label)}</option>`).join('');
}

function bulkForm() {
  const step = bulkEl('bulkStep').value;
  return {
    field: bulkEl('bulkField').value,
    operation: bulkEl('bulkOperation').value,
    sourceField: bulkEl('bulkSource').value,
    valueText: bulkEl('bulkValue').value,
    roundMode: bulkEl('bulkRound').value,
    stepText: step === CUSTOM_STEP ? bulkEl('bulkStepText').value : step,
    includeZero: bulkEl('bulkZero').checked,
  };
}

// Shows only the choices that the chosen operation and rounding use.
function bulkShowChoices() {
  const operation = bulkEl('bulkOperation').value;
  const fromPrice = operation === 'fromPrice';
  bulkEl('bulkSourceField').hidden = !fromPrice;
  if (fromPrice && bulkEl('bulkSource').value === bulkEl('bulkField').value) {
    bulkEl('bulkSource').value = PRICE_FIELDS.find((f) => f !== bulkEl('bulkField').value);
  }
  bulkEl('bulkValueLabel').textContent = fromPrice ? 'درصد (منفی برای کاهش)'
    : usesPercent(operation) ? 'درصد' : `مبلغ (${currencyLabel()})`;
  const rounding = bulkEl('bulkRound').value !== 'none';
  bulkEl('bulkStep').disabled = !rounding;
  bulkEl('bulkStepText').hidden = !rounding || bulkEl('bulkStep').value !== CUSTOM_STEP;
  const zero = offersZeroPrices(operation);
  bulkEl('bulkZero').disabled = !zero;
  bulkEl('bulkZeroLabel').classList.toggle('off', !zero);
}

function money(v) {
  return moneyText(v, appSettings.currency);
}

function bulkRowMarkup(p, i) {
  const r = bulkResults[i];
  const blank = !r.state || r.state === 'zero' || r.state === 'noSource';
  return `<tr class="${r.state || ''}"><td>${fmt(i + 1)}</td><td class="name">${esc(p.name)}</td>` +
    `<td class="amount">${money(r.from)}</td><td class="amount">${blank ? '—' : money(r.to)}</td>` +
    `<td class="note">${r.state ? STATE_NOTES[r.state] : ''}</td></tr>`;
}

// Draws the rows in and near the scrolled view; the others are padding.
function bulkDrawRows(force) {
  const box = bulkEl('bulkPreviewBox');
  const count = bulkScope.length;
  const first = Math.max(0, Math.floor(box.scrollTop / BULK_ROW_HEIGHT) - BULK_ROWS_AROUND);
  const last = Math.min(count, Math.ceil((box.scrollTop + box.clientHeight) / BULK_ROW_HEIGHT) + BULK_ROWS_AROUND);
  if (!force && first === bulkDrawn.first && last === bulkDrawn.last) return;
  bulkDrawn = { first, last };
  const body = bulkEl('bulkRows');
  body.style.paddingTop = first * BULK_ROW_HEIGHT + 'px';
  body.style.paddingBottom = (count - last) * BULK_ROW_HEIGHT + 'px';
  const pieces = [];
  for (let i = first; i < last; i++) pieces.push(bulkRowMarkup(bulkScope[i], i));
  body.innerHTML = pieces.join('');
}

function bulkOnScroll() {
  if (bulkScope.length) bulkDrawRows(false);
}

function bulkSummary(preview, field) {
  const { counts, sumBefore, sumAfter, rows } = preview;
  const lines = [`<b>${fmt(counts.change)} کالا تغییر می‌کند.</b>`];
  const skipped = counts.zero + counts.noSource;
  if (skipped) lines.push(`${fmt(skipped)} کالا بدون قیمت است و تغییر نمی‌کند.`);
  if (counts.same) lines.push(`قیمت ${fmt(counts.same)} کالا همان می‌ماند.`);
  if (counts.refused) {
    const names = rows.filter((r) => r.state === 'refused').map((r) => r.p.name);
    const more = names.length > REFUSED_NAMES_SHOWN ? ` و ${fmt(names.length - REFUSED_NAMES_SHOWN)} کالای دیگر` : '';
    lines.push(`<span class="refused-line">${fmt(counts.refused)} کالا رد شد، چون قیمت جدید کمتر از صفر می‌شود: ` +
      `${names.slice(0, REFUSED_NAMES_SHOWN).map(esc).join('، ')}${more}</span>`);
  }
  lines.push(`جمع ${esc(PRICE_LABELS[field])}: <span class="bulk-sum">${money(sumBefore)} ← ${money(sumAfter)}</span> ${currencyLabel()}`);
  return lines.map((l) => `<div>${l}</div>`).join('');
}

// Works the preview out from the window's choices and shows it; returns
// { plan, preview }, or null when the choices do not read.
function bulkRecompute() {
  bulkShowChoices();
  const form = bulkForm();
  const read = readBulkPlan(form, appSettings.currency);
  const error = bulkEl('bulkError');
  error.hidden = !read.error;
  error.textContent = read.error || '';
  let worked = null;
  if (read.error) {
    bulkResults = bulkScope.map((p) => {
      const from = Number(p[form.field]) || 0;
      return { state: null, from, to: from };
    });
    bulkEl('bulkSummary').innerHTML = '';
  } else {
    const preview = bulkPreview(bulkScope, read.plan);
    bulkResults = preview.rows;
    bulkEl('bulkSummary').innerHTML = bulkSummary(preview, read.plan.field);
    worked = { plan: read.plan, preview };
  }
  bulkEl('bulkApply').disabled = !worked || worked.preview.counts.change === 0;
  bulkDrawRows(true);
  return worked;
}

export function openBulkPrice() {
  const selected = selectedProducts();
  bulkScope = selected.length ? selected : filtered.slice();
  if (!bulkScope.length) {
    alert('کالایی برای تغییر قیمت نیست: کالایی انتخاب نشده و لیست خالی است.');
    return;
  }
  bulkEl('bulkScope').textContent = selected.length
    ? `این تغییر روی ${fmt(bulkScope.length)} کالای انتخاب‌شده اعمال می‌شود.`
    : `این تغییر روی ${fmt(bulkScope.length)} کالایی اعمال می‌شود که اکنون در لیست نمایش داده می‌شود.`;
  updateCurrencyUI();
  openDialog('bulkPriceModal', { focus: 'bulkValue', onEscape: closeBulkPrice });
  bulkEl('bulkPreviewBox').scrollTop = 0;
  bulkRecompute();
}

function closeBulkPrice() {
  closeDialog('bulkPriceModal');
  bulkEl('bulkRows').replaceChildren();
  bulkScope = [];
  bulkResults = [];
}

async function applyBulkPrice() {
  if (bulkApplying) return;
  // Exactly what the preview shows now.
  const worked = bulkRecompute();
  if (!worked || !worked.preview.counts.change) return;
  const patches = bulkPatches(worked.preview, worked.plan, nowIso());
  bulkApplying = true;
  bulkEl('bulkApply').disabled = true;
  try {
    const done = await commitPatches(patches, 'group-price', `قیمت ${fmt(patches.length)} کالا تغییر کرد`);
    if (done) closeBulkPrice();
    else bulkRecompute();
  } finally {
    bulkApplying = false;
  }
}

export function wireBulkPrice() {
  const fields = PRICE_FIELDS.map((f) => [f, PRICE_LABELS[f]]);
  bulkEl('bulkField').innerHTML = optionsOf(fields);
  bulkEl('bulkSource').innerHTML = optionsOf(fields);
  bulkEl('bulkSource').value = 'purchasePrice';
  bulkEl('bulkOperation').innerHTML = optionsOf(BULK_OPERATIONS);
  bulkEl('bulkRound').innerHTML = optionsOf(ROUND_MODES);
  bulkEl('bulkStep').innerHTML = optionsOf(ROUND_STEPS.map((s) => [String(s), fmt(s)]).concat([[CUSTOM_STEP, 'پله دلخواه']]));
  const card = bulkEl('bulkPriceModal');
  // Fields, boxes and selectors all fire input.
  card.addEventListener('input', bulkRecompute);
  bulkEl('bulkApply').addEventListener('click', applyBulkPrice);
  bulkEl('bulkCancel').addEventListener('click', closeBulkPrice);
  bulkEl('bulkPreviewBox').addEventListener('scroll', bulkOnScroll, { passive: true });
  window.addEventListener('resize', bulkOnScroll);
  bulkEl('bulkPrice').addEventListener('click', openBulkPrice);
  closeOnBackdrop('bulkPriceModal', closeBulkPrice);
}
