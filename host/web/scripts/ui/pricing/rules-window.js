// «قاعده قیمت»: the rule each price of a category (or of one product, which
// then wins) follows, set, changed and taken off.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { closeOnBackdrop, updateCurrencyUI } from '../app/chrome.js';
import { esc } from '../../core/text/format.js';
import { PRICE_FIELDS, PRICE_LABELS, NO_CATEGORY } from '../../core/product/product.js';
import { RULE_KINDS, RULE_ROUND_MODES, readRule, stepInUnit } from '../../core/pricing/price-rules.js';
import { ruleText } from '../../core/pricing/rule-text.js';
import { ruleBook, saveRule } from '../../data/pricing.js';
import { categories } from '../../data/categories.js';
import { fillCategorySelect } from '../app/category-select.js';
import { unitFactor, currencyLabel } from '../../data/settings.js';

// The scope the window works on: { scope: 'category' | 'product', name, title }.
let ruleScope = null;

function el(id) {
  return document.getElementById(id);
}

function optionsOf(pairs) {
  return pairs.map(([value, label]) => `<option value="${esc(value)}">${esc(label)}</option>`).join('');
}

function scopeRules() {
  const book = ruleBook();
  const part = ruleScope.scope === 'product' ? book.products : book.categories;
  return part[ruleScope.name] || {};
}

function currentScope() {
  if (ruleScope && ruleScope.scope === 'product') return ruleScope;
  const name = el('rulesCategory').value;
  return { scope: 'category', name, title: 'دسته‌بندی «' + name + '»' };
}

function showChoices() {
  const cost = el('rulesKind').value === 'cost';
  el('rulesMarginField').hidden = !cost;
  el('rulesSourceField').hidden = cost;
  el('rulesPercentField').hidden = cost;
  el('rulesStep').disabled = el('rulesRound').value === 'none';
  if (!cost && el('rulesSource').value === el('rulesField').value) {
    el('rulesSource').value = PRICE_FIELDS.find((f) => f !== el('rulesField').value);
  }
}

// The form shows the chosen price's rule, when it has one.
function fillForm() {
  const rule = scopeRules()[el('rulesField').value];
  if (rule) {
    el('rulesKind').value = rule.kind;
    el('rulesMargin').value = rule.kind === 'cost' ? rule.margin : '';
    if (rule.kind === 'price') el('rulesSource').value = rule.source;
    el('rulesPercent').value = rule.kind === 'price' ? rule.percent : '';
    el('rulesRound').value = rule.round.mode;
    el('rulesStep').value = rule.round.mode === 'none' ? '' : stepInUnit(rule.round.step, unitFactor());
  }
  showChoices();
}

function drawRules() {
  ruleScope = currentScope();
  const rules = scopeRules();
  const fields = PRICE_FIELDS.filter((f) => rules[f]);
  el('rulesList').innerHTML = fields.length
    ? fields.map((f) => `<li><b>${esc(PRICE_LABELS[f])}</b><span>${esc(ruleText(rules[f], unitFactor(), currencyLabel()))}</span>` +
      `<button type="button" class="btn small light" data-remove-rule="${esc(f)}" aria-label="${esc('حذف قاعده ' + PRICE_LABELS[f])}">حذف</button></li>`).join('')
    : `<li>${esc(ruleScope.title)} هنوز قاعده‌ای ندارد؛ قیمت‌هایش همان است که وارد کرده‌اید.</li>`;
}

function showError(text) {
  el('rulesError').hidden = !text;
  el('rulesError').textContent = text || '';
}

function saveShownRule() {
  const form = {
    field: el('rulesField').value,
    kind: el('rulesKind').value,
    marginText: el('rulesMargin').value,
    source: el('rulesSource').value,
    percentText: el('rulesPercent').value,
    roundMode: el('rulesRound').value,
    stepText: el('rulesStep').value,
  };
  const read = readRule(form, unitFactor());
  if (read.error) {
    showError(read.error);
    return;
  }
  showError('');
  saveRule(ruleScope.scope, ruleScope.name, form.field, read.rule);
  drawRules();
}

/** Opens on a category, or with `product` ({ key, name }) on that product's own rules. */
export function openRules({ product = null } = {}) {
  ruleScope = product ? { scope: 'product', name: product.key, title: 'کالای «' + product.name + '»' } : null;
  const names = categories();
  if (!names.includes(NO_CATEGORY)) names.push(NO_CATEGORY);
  fillCategorySelect(el('rulesCategory'), names, el('rulesCategory').value);
  el('rulesCategory').closest('.field').hidden = !!product;
  el('rulesTitle').textContent = product ? 'قاعده قیمت کالای «' + product.name + '»' : 'قاعده قیمت';
  showError('');
  updateCurrencyUI();
  drawRules();
  fillForm();
  openDialog('rulesModal', { focus: product ? 'rulesField' : 'rulesCategory', onEscape: closeRules });
}

function closeRules() {
  closeDialog('rulesModal');
}

export function wireRules({ openReprice }) {
  const fields = PRICE_FIELDS.map((f) => [f, PRICE_LABELS[f]]);
  el('rulesField').innerHTML = optionsOf(fields);
  el('rulesSource').innerHTML = optionsOf(fields);
  el('rulesSource').value = 'purchasePrice';
  el('rulesKind').innerHTML = optionsOf(RULE_KINDS);
  el('rulesRound').innerHTML = optionsOf(RULE_ROUND_MODES);
  el('rulesCategory').addEventListener('change', () => {
    drawRules();
    fillForm();
  });
  el('rulesField').addEventListener('change', fillForm);
  el('rulesKind').addEventListener('change', showChoices);
  el('rulesRound').addEventListener('change', showChoices);
  el('rulesSource').addEventListener('change', showChoices);
  el('rulesList').addEventListener('click', (ev) => {
    const button = ev.target.closest('[data-remove-rule]');
    if (!button) return;
    saveRule(ruleScope.scope, ruleScope.name, button.dataset.removeRule, null);
    drawRules();
  });
  el('rulesSave').addEventListener('click', saveShownRule);
  el('rulesClose').addEventListener('click', closeRules);
  el('rulesReprice').addEventListener('click', () => {
    closeRules();
    openReprice();
  });
  el('openRules').addEventListener('click', () => openRules());
  closeOnBackdrop('rulesModal', closeRules);
}
