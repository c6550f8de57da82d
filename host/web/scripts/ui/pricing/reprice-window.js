// «به‌روزرسانی قیمت‌ها»: every price the rules would change now, with the
// rule that made it, and applying exactly that as one operation (its safety
// copy, change set, price history and undo are the group change's). Prices
// typed by hand since the last re-pricing are listed apart, unticked.

import { openDialog, closeDialog, dialogIsOpen } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { esc, fmt, nowIso } from '../../core/text/format.js';
import { PRICE_LABELS } from '../../core/product/product.js';
import { moneyText } from '../../core/product/money.js';
import { newRepricePreview, repriceTally, repricePatches, priceMark, UNPRICED_STATES } from '../../core/pricing/reprice.js';
import { nextTask } from '../../core/app/next-task.js';
import { ruleText } from '../../core/pricing/rule-text.js';
import { products } from '../../data/store.js';
import { rateBook, ruleBook } from '../../data/pricing.js';
import { handTypedNow } from '../../data/reprice.js';
import { appSettings, currencyLabel, unitFactor } from '../../data/settings.js';
import { commitPatches } from '../group/group-commit.js';

const ROW_HEIGHT = 32; // px, as the style sheet fixes it
const ROWS_AROUND = 15;
// Products worked out between two pauses: the page keeps answering while
// 10,000 are.
const PIECE = 1000;

// While the window is open: the prices typed by hand, the preview, and the
// rows drawn.
let handTyped = new Set();
let preview = null;
let drawn = { first: -1, last: -1 };
let applying = false;

function el(id) {
  return document.getElementById(id);
}

function money(v) {
  return moneyText(v, appSettings.currency);
}

function difference(row) {
  const d = row.to - row.old;
  return (d < 0 ? '−' : '+') + money(Math.abs(d));
}

function describe(row) {
  return (row.scope === 'product' ? 'کالا: ' : 'دسته: ') + ruleText(row.rule, unitFactor(), currencyLabel());
}

function rowMarkup(row, i) {
  return `<tr class="change"><td>${fmt(i + 1)}</td><td class="name">${esc(row.p.name)}</td><td>${esc(PRICE_LABELS[row.field])}</td>` +
    `<td class="amount">${money(row.old)}</td><td class="amount">${money(row.to)}</td><td class="amount">${difference(row)}</td>` +
    `<td class="note" title="${esc(describe(row))}">${esc(describe(row))}</td></tr>`;
}

function drawRows(force) {
  const box = el('repricePreviewBox');
  const rows = preview ? preview.rows : [];
  const first = Math.max(0, Math.floor(box.scrollTop / ROW_HEIGHT) - ROWS_AROUND);
  const last = Math.min(rows.length, Math.ceil((box.scrollTop + box.clientHeight) / ROW_HEIGHT) + ROWS_AROUND);
  if (!force && first === drawn.first && last === drawn.last) return;
  drawn = { first, last };
  const body = el('repriceRows');
  body.style.paddingTop = first * ROW_HEIGHT + 'px';
  body.style.paddingBottom = (rows.length - last) * ROW_HEIGHT + 'px';
  const pieces = [];
  for (let i = first; i < last; i++) pieces.push(rowMarkup(rows[i], i));
  body.innerHTML = pieces.join('');
}

function apartMarkup(row) {
  const mark = priceMark(row.p.key, row.field);
  const label = `${row.p.name}، ${PRICE_LABELS[row.field]}`;
  return `<tr><td><input type="checkbox" class="reprice-tick" data-mark="${esc(mark)}" aria-label="${esc('تغییر کند: ' + label)}"></td>` +
    `<td>${esc(row.p.name)}</td><td>${esc(PRICE_LABELS[row.field])}</td><td class="amount">${money(row.old)}</td>` +
    `<td class="amount">${money(row.to)}</td><td class="note">${esc(describe(row))}</td></tr>`;
}

function summaryMarkup() {
  const { rows, apart, counts, ruled } = preview;
  const changedProducts = new Set(rows.map((r) => r.p)).size;
  const lines = [`<b>${fmt(rows.length)} قیمت از ${fmt(changedProducts)} کالا تغییر می‌کند.</b> (مبالغ به ${esc(currencyLabel())})`];
  if (!ruled) lines.push('هیچ کالایی قاعده قیمت ندارد؛ ابتدا در «قاعده قیمت» برای یک دسته‌بندی قاعده بگذارید.');
  if (counts.same) lines.push(`${fmt(counts.same)} قیمت همان می‌ماند.`);
  for (const [state, words] of Object.entries(UNPRICED_STATES)) {
    if (counts[state]) lines.push(`<span class="refused-line">${fmt(counts[state])} قیمت تغییر نمی‌کند: ${esc(words)}.</span>`);
  }
  if (apart.length) lines.push(`${fmt(apart.length)} قیمت پس از آخرین به‌روزرسانی با دست وارد شده و جدا آمده است.`);
  return lines.map((l) => `<div>${l}</div>`).join('');
}

// The preview over the list as it is now, worked out in pieces.
async function workedOut() {
  const list = products.slice();
  const book = ruleBook();
  const rates = rateBook();
  const next = newRepricePreview();
  for (let from = 0; from < list.length; from += PIECE) {
    if (from) await nextTask();
    repriceTally(next, list, from, Math.min(list.length, from + PIECE), book, rates, handTyped);
  }
  return next;
}

// Only the latest working-out is shown.
let working = 0;

async function recompute() {
  el('repriceApply').disabled = true;
  const mine = ++working;
  const next = await workedOut();
  if (mine !== working || !dialogIsOpen('repriceModal') || applying) return;
  const ticked = tickedMarks();
  preview = next;
  el('repriceSummary').innerHTML = summaryMarkup();
  el('repriceApartBox').hidden = !preview.apart.length;
  el('repriceApart').innerHTML = preview.apart.map(apartMarkup).join('');
  for (const box of el('repriceApart').querySelectorAll('.reprice-tick')) box.checked = ticked.has(box.dataset.mark);
  el('repriceApply').disabled = !preview.rows.length && !preview.apart.length;
  drawRows(true);
}

export async function openReprice() {
  handTyped = await handTypedNow().catch(() => new Set());
  el('repriceSummary').textContent = 'در حال محاسبه…';
  el('repriceRows').replaceChildren();
  el('repriceApart').replaceChildren();
  el('repriceApartBox').hidden = true;
  openDialog('repriceModal', { focus: 'repriceCancel', onEscape: closeReprice });
  el('repricePreviewBox').scrollTop = 0;
  await recompute();
}

function closeReprice() {
  closeDialog('repriceModal');
  el('repriceRows').replaceChildren();
  el('repriceApart').replaceChildren();
  preview = null;
}

// One patch per product (a ticked price apart joins its product's other
// rows), made in pieces.
async function patchesInPieces(rows, now) {
  const byProduct = new Map();
  for (const row of rows) {
    if (!byProduct.has(row.p)) byProduct.set(row.p, []);
    byProduct.get(row.p).push(row);
  }
  const groups = [...byProduct.values()];
  const patches = [];
  for (let from = 0; from < groups.length; from += PIECE) {
    if (from) await nextTask();
    patches.push(...repricePatches(groups.slice(from, from + PIECE).flat(), now));
  }
  return patches;
}

function tickedMarks() {
  return new Set([...el('repriceApart').querySelectorAll('.reprice-tick:checked')].map((box) => box.dataset.mark));
}

// Exactly what the preview shows: it is worked out again whenever the
// products, rates or rules change while the window is open.
async function applyReprice() {
  if (applying || !preview) return;
  const ticked = tickedMarks();
  const rows = preview.rows.concat(preview.apart.filter((r) => ticked.has(priceMark(r.p.key, r.field))));
  if (!rows.length) return;
  applying = true;
  el('repriceApply').disabled = true;
  let done = false;
  try {
    const patches = await patchesInPieces(rows, nowIso());
    done = await commitPatches(patches, 'reprice', `${fmt(rows.length)} قیمت از ${fmt(patches.length)} کالا به‌روز شد`, 'reprice');
  } finally {
    applying = false;
  }
  if (done) closeReprice();
  else await recompute();
}

export function wireReprice() {
  el('repriceApply').addEventListener('click', applyReprice);
  el('repriceCancel').addEventListener('click', closeReprice);
  el('repricePreviewBox').addEventListener('scroll', () => { if (preview) drawRows(false); }, { passive: true });
  el('openReprice').addEventListener('click', openReprice);
  closeOnBackdrop('repriceModal', closeReprice);
  return {
    update(change) {
      if (!applying && dialogIsOpen('repriceModal') && (change.products || change.replaced || change.pricing)) recompute();
    },
  };
}
