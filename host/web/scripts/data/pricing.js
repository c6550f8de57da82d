// The shop's currency rates and pricing rules: one copy of each in memory,
// stored in localStorage, each change logged as a change set of the shop.

import { rateBookFromText, withRate } from '../core/pricing/rates.js';
import { ruleBookFromText, withRule, emptyRuleBook } from '../core/pricing/price-rules.js';
import { shopChange } from '../core/history/change-set.js';
import { guardWriteNow } from './write-guard.js';
import { logShopChange } from './shop-changes.js';
import { nowIso } from '../core/text/format.js';

export const RATES_KEY = 'tovrelin_rates_v1';
export const PRICE_RULES_KEY = 'tovrelin_price_rules_v1';

let rates = {};
let rules = emptyRuleBook();

export function loadPricing() {
  rates = rateBookFromText(localStorage.getItem(RATES_KEY));
  rules = ruleBookFromText(localStorage.getItem(PRICE_RULES_KEY));
}

export function rateBook() {
  return rates;
}

export function ruleBook() {
  return rules;
}

function store(key, value) {
  const text = JSON.stringify(value);
  guardWriteNow(() => localStorage.setItem(key, text));
}

/** Adds a rate typed by the user; resolves to { error } (Persian) or {}. */
export function saveRate(code, rateText, date) {
  const next = withRate(rates, code, rateText, date, nowIso());
  if (next.error) return { error: next.error };
  const before = rates[code] && rates[code].length ? rates[code][rates[code].length - 1].rate : null;
  store(RATES_KEY, next.book);
  rates = next.book;
  const added = rates[code][rates[code].length - 1];
  logShopChange({
    op: 'rates',
    words: 'نرخ ' + code,
    changes: [shopChange('rates', code, before, added.rate + ' @ ' + added.date)],
    said: { pricing: true },
  });
  return {};
}

/** Sets (or, with rule null, takes off) the rule of one price of a category or a product. */
export function saveRule(scope, name, field, rule) {
  const part = scope === 'product' ? 'products' : 'categories';
  const before = (rules[part][name] || {})[field] || null;
  const next = withRule(rules, scope, name, field, rule);
  store(PRICE_RULES_KEY, next);
  rules = next;
  logShopChange({
    op: 'price-rules',
    words: (scope === 'product' ? 'کالا' : 'دسته‌بندی «' + name + '»'),
    changes: [shopChange('priceRules', part + ':' + name + ':' + field, before, rule)],
    said: { pricing: true },
  });
}
