// A group price change: what the user typed read into a plan, the new price
// of each product under it, the preview's numbers, and the patches that
// write exactly those numbers. Amounts and steps are typed in the display
// unit and worked out in rial.

import { readAmount, toRial } from '../text/amount-text.js';
import { isToman, RIAL, TOMAN } from './money.js';
import { PRICE_FIELDS, PRICE_LABELS } from './product.js';
import { fieldPatch } from './group-change.js';
import { withPriceChange } from './price-history.js';

export const BULK_OPERATIONS = Object.freeze([
  ['increasePercent', 'افزایش درصدی'],
  ['decreasePercent', 'کاهش درصدی'],
  ['increaseAmount', 'افزایش مبلغ ثابت'],
  ['decreaseAmount', 'کاهش مبلغ ثابت'],
  ['setAmount', 'تعیین مبلغ ثابت'],
  ['fromPrice', 'از روی قیمت دیگر، با درصد افزایش یا کاهش'],
]);
const PERCENT_OPERATIONS = new Set(['increasePercent', 'decreasePercent', 'fromPrice']);
// Only these give a price to a product that has none.
const ZERO_OPERATIONS = new Set(['setAmount', 'fromPrice']);

export const ROUND_MODES = Object.freeze([
  ['none', 'بدون گرد کردن'],
  ['nearest', 'گرد به نزدیک‌ترین'],
  ['up', 'گرد به بالا'],
  ['down', 'گرد به پایین'],
]);
export const ROUND_STEPS = Object.freeze([1000, 5000, 10000, 50000, 100000]);

export function usesPercent(operation) {
  return PERCENT_OPERATIONS.has(operation);
}

export function offersZeroPrices(operation) {
  return ZERO_OPERATIONS.has(operation);
}

function typed(text) {
  return String(text == null ? '' : text).trim();
}

// A percent as typed ("15", "۱۵٪", "-10" where a sign is allowed).
function readPercent(text, signed) {
  const plain = typed(text).replace(/[%\u066A]/g, '').trim();
  if (plain === '') return { error: 'درصد را وارد کنید.' };
  const read = readAmount(plain);
  if (read.error === 'negative' && signed) return { value: read.amount };
  if (read.error === 'negative') return { error: 'درصد منفی پذیرفته نیست؛ برای کاهش، «کاهش درصدی» را انتخاب کنید.' };
  if (read.error || read.unit) return { error: `درصد «${typed(text)}» خوانده نشد.` };
  return { value: read.amount };
}

// An amount typed in the display unit (or with its own unit word), in rial.
function readRial(text, currency, what) {
  if (typed(text) === '') return { error: `${what} را وارد کنید.` };
  const read = readAmount(typed(text));
  if (read.error === 'negative') return { error: `${what} منفی پذیرفته نیست.` };
  if (read.error) return { error: `${what} «${typed(text)}» خوانده نشد.` };
  const unit = read.unit || (isToman(currency) ? TOMAN : RIAL);
  return { value: toRial(read.amount, unit) };
}

// The window's choices as a plan: { plan } or { error } (Persian, for the
// user). `form` holds field, operation, valueText, sourceField, roundMode,
// stepText (a step in the display unit, as chosen or typed), includeZero.
export function readBulkPlan(form, currency) {
  const { field, operation, sourceField, roundMode = 'none', includeZero = false } = form;
  if (!PRICE_FIELDS.includes(field)) return { error: 'قیمتی که تغییر می‌کند را انتخاب کنید.' };
  if (!BULK_OPERATIONS.some(([op]) => op === operation)) return { error: 'نوع تغییر را انتخاب کنید.' };
  const plan = { field, operation, includeZero: Boolean(includeZero) && offersZeroPrices(operation) };
  if (operation === 'fromPrice') {
    if (!PRICE_FIELDS.includes(sourceField)) return { error: 'قیمت مبنا را انتخاب کنید.' };
    if (sourceField === field) return { error: `قیمت مبنا نمی‌تواند خود ${PRICE_LABELS[field]} باشد.` };
    plan.sourceField = sourceField;
  }
  const value = usesPercent(operation)
    ? readPercent(form.valueText, operation === 'fromPrice')
    : readRial(form.valueText, currency, 'مبلغ');
  if (value.error) return { error: value.error };
  if (usesPercent(operation)) plan.percent = value.value;
  else plan.amount = value.value;
  if (roundMode === 'none') {
    plan.round = { mode: 'none', step: 0 };
  } else {
    if (!ROUND_MODES.some(([m]) => m === roundMode)) return { error: 'نوع گرد کردن را انتخاب کنید.' };
    const step = readRial(form.stepText, currency, 'پله گرد کردن');
    if (step.error) return { error: step.error };
    if (!(step.value > 0)) return { error: 'پله گرد کردن باید بیشتر از صفر باشد.' };
    plan.round = { mode: roundMode, step: step.value };
  }
  return { plan };
}

function amountOf(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

// Percent arithmetic leaves traces like 110000.00000000001, which rounding up
// would turn into a whole step more.
function settle(x) {
  const whole = Math.round(x);
  return Math.abs(x - whole) < 1e-6 ? whole : x;
}

// A rial amount rounded as the plan says; without a step, to whole rial.
export function roundedPrice(rial, round) {
  const x = settle(rial);
  if (!round || round.mode === 'none' || !(round.step > 0)) return Math.round(x);
  const steps = settle(x / round.step);
  const n = round.mode === 'up' ? Math.ceil(steps) : round.mode === 'down' ? Math.floor(steps) : Math.round(steps);
  return Math.round(n * round.step);
}

// The unrounded result of the plan for a price `old` (and the source price
// for fromPrice).
function rawResult(plan, old, source) {
  switch (plan.operation) {
    case 'increasePercent': return old * (100 + plan.percent) / 100;
    case 'decreasePercent': return old * (100 - plan.percent) / 100;
    case 'increaseAmount': return old + plan.amount;
    case 'decreaseAmount': return old - plan.amount;
    case 'setAmount': return plan.amount;
    default: return source * (100 + plan.percent) / 100;
  }
}

// What the plan does to one product: { state, from, to } with state
// 'change', 'same' (the new price equals the old), 'zero' (no price, left
// alone), 'noSource' (the price it comes from is empty) or 'refused' (the
// result would be below 0; `to` holds it).
export function bulkResult(p, plan) {
  const from = amountOf(p[plan.field]);
  if (from === 0 && !plan.includeZero) return { state: 'zero', from, to: from };
  let source = 0;
  if (plan.operation === 'fromPrice') {
    source = amountOf(p[plan.sourceField]);
    if (source === 0) return { state: 'noSource', from, to: from };
  }
  const raw = settle(rawResult(plan, from, source));
  if (raw < 0) return { state: 'refused', from, to: Math.round(raw) };
  const to = roundedPrice(raw, plan.round);
  return { state: to === from ? 'same' : 'change', from, to };
}

// The preview of the plan over the products in scope: a row per product, the
// counts per state, and the sum of the price before and after.
export function bulkPreview(scope, plan) {
  const rows = new Array(scope.length);
  const counts = { change: 0, same: 0, zero: 0, noSource: 0, refused: 0 };
  let sumBefore = 0;
  let sumAfter = 0;
  for (let i = 0; i < scope.length; i++) {
    const p = scope[i];
    const r = bulkResult(p, plan);
    rows[i] = { p, state: r.state, from: r.from, to: r.to };
    counts[r.state]++;
    sumBefore += r.from;
    sumAfter += r.state === 'change' ? r.to : r.from;
  }
  return { rows, counts, sumBefore, sumAfter };
}

// The patches that write the preview's changes, stamped as the editor stamps:
// a new sale price keeps the old one in previousPrice; every change sets
// updatedAt and adds to the price's history.
export function bulkPatches(preview, plan, now, source = 'group') {
  const patches = [];
  for (const row of preview.rows) {
    if (row.state !== 'change') continue;
    const after = { [plan.field]: row.to };
    if (plan.field === 'price') after.previousPrice = row.from;
    after.updatedAt = now;
    after.priceHistory = withPriceChange(row.p.priceHistory, plan.field, { at: now, from: row.from, to: row.to, source });
    patches.push(fieldPatch(row.p, after));
  }
  return patches;
}
