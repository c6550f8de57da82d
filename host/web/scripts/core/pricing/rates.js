// The shop's currency rates: for each currency, every rate the user typed,
// in rial per unit, with the day it holds for, oldest first. A rate is
// decimal text, never a binary number.
//   { USD: [{ rate: '1170000', date: '2025-10-05', at: '<ISO time typed>' }], … }

import { readDecimal } from './decimal.js';
import { currencyOf, RATED_CURRENCIES } from './currencies.js';

// Earlier rates kept per currency: years of daily rates.
export const RATES_KEPT = 2000;

const DAY = /^\d{4}-\d{2}-\d{2}$/;

function entryOk(e) {
  return e && typeof e === 'object' && typeof e.rate === 'string' && readDecimal(e.rate).text === e.rate &&
    e.rate !== '0' && typeof e.date === 'string' && DAY.test(e.date);
}

/** The stored text as a rate book; what does not read is left out. */
export function rateBookFromText(text) {
  let parsed;
  try {
    parsed = JSON.parse(text || '{}');
  } catch (e) {
    return {};
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
  const book = {};
  for (const { code } of RATED_CURRENCIES) {
    if (Array.isArray(parsed[code])) book[code] = parsed[code].filter(entryOk);
  }
  return book;
}

/** The latest rate of a currency (by its day, then by when typed), or null. */
export function currentRate(book, code) {
  const list = book && Array.isArray(book[code]) ? book[code] : [];
  let best = null;
  for (const e of list) {
    if (!best || e.date > best.date || (e.date === best.date && String(e.at) >= String(best.at))) best = e;
  }
  return best;
}

/** Rial per unit of a currency as decimal text, or null when it has none. */
export function rialPerUnit(book, code) {
  const currency = currencyOf(code);
  if (!currency) return null;
  if (currency.rial) return currency.rial;
  const e = currentRate(book, code);
  return e ? e.rate : null;
}

/**
 * A new rate typed: { book } (a new book, the rate added), or { error }
 * in Persian.
 */
export function withRate(book, code, rateText, date, at) {
  const currency = currencyOf(code);
  if (!currency || currency.rial) return { error: 'ارز را انتخاب کنید.' };
  const read = readDecimal(rateText);
  if (read.error === 'empty') return { error: `نرخ ${currency.label} را وارد کنید.` };
  if (read.error === 'negative') return { error: `نرخ ${currency.label} منفی پذیرفته نیست.` };
  if (read.error) return { error: `نرخ «${String(rateText).trim()}» خوانده نشد.` };
  if (read.text === '0') return { error: `نرخ ${currency.label} باید بیشتر از صفر باشد.` };
  if (typeof date !== 'string' || !DAY.test(date)) return { error: 'تاریخ نرخ را وارد کنید.' };
  const list = (Array.isArray(book[code]) ? book[code] : []).concat([{ rate: read.text, date, at }]);
  return { book: { ...book, [code]: list.length > RATES_KEPT ? list.slice(-RATES_KEPT) : list } };
}
