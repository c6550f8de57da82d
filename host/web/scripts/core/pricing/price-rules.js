// Pricing rules: a price worked out from the product's cost and the rate of
// its currency with a margin, or from another of its prices with a percent,
// rounded to a step. Rules are kept per category, and per product (which
// wins); a price without a rule keeps what was typed.
//   rule: { kind: 'cost', margin: '25', round }
//         { kind: 'price', source: 'purchasePrice', percent: '-5', round }
//   round: { mode: 'none' | 'nearest' | 'up' | 'down', step: '<whole rial>' }
//   book: { categories: { [category]: { [field]: rule } }, products: { [key]: { [field]: rule } } }
// Every number is decimal text and the sums are BigInt fractions
// (decimal.js): a price is exactly what the rule gives.

import { readDecimal, fractionOf, multiply, percentFactor, roundFraction, decimalText, compareFractions } from './decimal.js';
import { rialPerUnit } from './rates.js';
import { PRICE_FIELDS, PRICE_LABELS, NO_CATEGORY, productCategory } from '../product/product.js';
import { MAX_AMOUNT } from '../product/product-record.js';

export const RULE_KINDS = Object.freeze([
  ['cost', 'از قیمت خرید و نرخ ارز، با درصد سود'],
  ['price', 'از قیمت دیگر، با درصد افزایش یا کاهش'],
]);
export const RULE_ROUND_MODES = Object.freeze([
  ['up', 'گرد به بالا'],
  ['nearest', 'گرد به نزدیک‌ترین'],
  ['down', 'گرد به پایین'],
  ['none', 'بدون گرد کردن (تا ریال)'],
]);

const MAX = BigInt(MAX_AMOUNT);

export function emptyRuleBook() {
  return { categories: {}, products: {} };
}

function typed(text) {
  return String(text == null ? '' : text).trim();
}

// A step typed in the display unit, in whole rial (a new rial step may have
// qiran: 0.5 new rial is 5,000 rial).
function readStep(text, unitFactor) {
  const read = readDecimal(typed(text));
  if (read.error === 'empty') return { error: 'پله گرد کردن را وارد کنید.' };
  if (read.error) return { error: `پله گرد کردن «${typed(text)}» خوانده نشد.` };
  const { num, den } = multiply(fractionOf(read.text), { num: BigInt(unitFactor), den: 1n });
  if (num % den !== 0n) return { error: 'پله گرد کردن باید ریال کامل باشد.' };
  const rial = num / den;
  if (rial <= 0n) return { error: 'پله گرد کردن باید بیشتر از صفر باشد.' };
  if (rial > MAX) return { error: 'پله گرد کردن بیش از اندازه بزرگ است.' };
  return { step: rial.toString() };
}

/**
 * The window's choices as a rule: { rule } or { error } (Persian).
 * form: { field, kind, marginText, source, percentText, roundMode, stepText };
 * unitFactor: rial per display unit, which the step is typed in.
 */
export function readRule(form, unitFactor) {
  const { field, kind, source, roundMode = 'none' } = form;
  if (!PRICE_FIELDS.includes(field)) return { error: 'قیمتی که قاعده دارد را انتخاب کنید.' };
  let rule;
  if (kind === 'cost') {
    const read = readDecimal(typed(form.marginText));
    if (read.error === 'empty') return { error: 'درصد سود را وارد کنید.' };
    if (read.error === 'negative') return { error: 'درصد سود منفی پذیرفته نیست.' };
    if (read.error) return { error: `درصد سود «${typed(form.marginText)}» خوانده نشد.` };
    rule = { kind, margin: read.text };
  } else if (kind === 'price') {
    if (!PRICE_FIELDS.includes(source)) return { error: 'قیمت مبنا را انتخاب کنید.' };
    if (source === field) return { error: `قیمت مبنا نمی‌تواند خود ${PRICE_LABELS[field]} باشد.` };
    const read = readDecimal(typed(form.percentText), { signed: true });
    if (read.error === 'empty') return { error: 'درصد را وارد کنید.' };
    if (read.error) return { error: `درصد «${typed(form.percentText)}» خوانده نشد.` };
    if (compareFractions(fractionOf(read.text), { num: -100n, den: 1n }) <= 0) {
      return { error: 'کاهش باید کمتر از ۱۰۰ درصد باشد.' };
    }
    rule = { kind, source, percent: read.text };
  } else {
    return { error: 'نوع قاعده را انتخاب کنید.' };
  }
  if (!RULE_ROUND_MODES.some(([m]) => m === roundMode)) return { error: 'نوع گرد کردن را انتخاب کنید.' };
  if (roundMode === 'none') {
    rule.round = { mode: 'none', step: '1' };
  } else {
    const step = readStep(form.stepText, unitFactor);
    if (step.error) return { error: step.error };
    rule.round = { mode: roundMode, step: step.step };
  }
  return { rule };
}

// Rules are kept under the name a product's group is shown with: products
// without a category share the no-category group's.
export function ruleGroupOf(p) {
  return productCategory(p) || NO_CATEGORY;
}

/** The rule a field of `p` follows, and where it comes from, or null. */
export function ruleOf(book, p, field) {
  const own = book.products[p.key];
  if (own && own[field]) return { rule: own[field], from: 'product' };
  const category = book.categories[ruleGroupOf(p)];
  if (category && category[field]) return { rule: category[field], from: 'category' };
  return null;
}

/** The rules of every field of `p`: { [field]: { rule, from } }, or null. */
export function rulesOfProduct(book, p) {
  const own = book.products[p.key];
  const category = book.categories[ruleGroupOf(p)];
  if (!own && !category) return null;
  const rules = {};
  for (const field of PRICE_FIELDS) {
    if (own && own[field]) rules[field] = { rule: own[field], from: 'product' };
    else if (category && category[field]) rules[field] = { rule: category[field], from: 'category' };
  }
  return rules;
}

// The cost a rule starts from, as a fraction of rial: the foreign cost at
// its currency's rate, or the rial purchase price of a product without one.
function costInRial(p, rates) {
  const cost = typeof p.cost === 'string' ? readDecimal(p.cost) : { error: 'empty' };
  if (cost.error || cost.text === '0') {
    const rial = Number(p.purchasePrice);
    if (Number.isSafeInteger(rial) && rial > 0) return { value: { num: BigInt(rial), den: 1n } };
    return { state: 'noCost' };
  }
  const rate = rialPerUnit(rates, p.costCurrency || 'IRR');
  if (rate === null) return { state: 'noRate' };
  return { value: multiply(fractionOf(cost.text), fractionOf(rate)) };
}

function amountOf(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

// A fraction of rial rounded as the rule says, to a whole rial price.
function rounded(value, round) {
  const step = BigInt(round.step || '1');
  const mode = round.mode === 'none' ? 'nearest' : round.mode;
  return roundFraction(value.num, value.den * step, mode) * step;
}

/**
 * What one rule gives for one price: { state: 'priced', to } or { state }
 * with 'noCost', 'noRate', 'noSource', 'tooLarge', 'zero'. `sourceValue`
 * is the source price as the same pass worked it out, when it did.
 */
export function rulePrice(p, rule, rates, sourceValue) {
  let value;
  if (rule.kind === 'cost') {
    const cost = costInRial(p, rates);
    if (cost.state) return { state: cost.state };
    value = multiply(cost.value, percentFactor(rule.margin));
  } else {
    const base = sourceValue !== undefined ? sourceValue : amountOf(p[rule.source]);
    if (!(base > 0) || !Number.isSafeInteger(base)) return { state: 'noSource' };
    value = multiply({ num: BigInt(base), den: 1n }, percentFactor(rule.percent));
  }
  const to = rounded(value, rule.round || { mode: 'none', step: '1' });
  if (to > MAX) return { state: 'tooLarge' };
  if (to <= 0n) return { state: 'zero' };
  return { state: 'priced', to: Number(to) };
}

/**
 * Every ruled price of `p`: { [field]: { state, to?, rule, from } }. A
 * price made from another ruled price takes that one's new value; rules
 * that lean on each other in a ring are 'loop'.
 */
export function ruledPrices(book, p, rates) {
  const rules = rulesOfProduct(book, p);
  if (!rules) return null;
  const out = {};
  let pending = Object.keys(rules);
  while (pending.length) {
    const next = [];
    for (const field of pending) {
      const { rule, from } = rules[field];
      const leans = rule.kind === 'price' && rules[rule.source] && !out[rule.source];
      if (leans) {
        next.push(field);
        continue;
      }
      const source = rule.kind === 'price' && out[rule.source] ? out[rule.source] : null;
      const result = source && source.state !== 'priced'
        ? { state: 'noSource' }
        : rulePrice(p, rule, rates, source ? source.to : undefined);
      out[field] = { ...result, rule, from };
    }
    if (next.length === pending.length) {
      for (const field of next) out[field] = { state: 'loop', rule: rules[field].rule, from: rules[field].from };
      break;
    }
    pending = next;
  }
  return out;
}

/** A new rule book with the rule of one field of a category or product set (rule null: taken off). */
export function withRule(book, scope, name, field, rule) {
  const part = scope === 'product' ? 'products' : 'categories';
  const held = { ...(book[part][name] || {}) };
  if (rule) held[field] = rule;
  else delete held[field];
  const whole = { ...book[part] };
  if (Object.keys(held).length) whole[name] = held;
  else delete whole[name];
  return { ...book, [part]: whole };
}

/** The stored text as a rule book; what does not read is left out. */
export function ruleBookFromText(text) {
  let parsed;
  try {
    parsed = JSON.parse(text || '{}');
  } catch (e) {
    return emptyRuleBook();
  }
  const book = emptyRuleBook();
  if (!parsed || typeof parsed !== 'object') return book;
  for (const part of ['categories', 'products']) {
    const held = parsed[part];
    if (!held || typeof held !== 'object' || Array.isArray(held)) continue;
    for (const [name, fields] of Object.entries(held)) {
      const kept = {};
      for (const field of PRICE_FIELDS) if (ruleOk(fields && fields[field])) kept[field] = fields[field];
      if (Object.keys(kept).length) book[part][name] = kept;
    }
  }
  return book;
}

function decimalOk(text, signed) {
  return typeof text === 'string' && readDecimal(text, { signed }).text === text;
}

function ruleOk(rule) {
  if (!rule || typeof rule !== 'object' || !rule.round) return false;
  const { mode, step } = rule.round;
  if (!RULE_ROUND_MODES.some(([m]) => m === mode) || !/^[1-9]\d*$/.test(String(step))) return false;
  if (rule.kind === 'cost') return decimalOk(rule.margin, false);
  return rule.kind === 'price' && PRICE_FIELDS.includes(rule.source) && decimalOk(rule.percent, true);
}

/** The step of a rule in a display unit, as decimal text. */
export function stepInUnit(step, unitFactor) {
  const { num, den } = { num: BigInt(step), den: BigInt(unitFactor) };
  // Display units are powers of ten of the rial.
  const scale = String(unitFactor).length - 1;
  return decimalText(num * (10n ** BigInt(scale)) / den, scale);
}
