// Amounts are stored in rial; the display unit only changes how they are
// shown and typed.

import { fmt } from './format.js';

export function isToman(currency) {
  return currency === 'toman';
}

export function currencyLabelOf(currency) {
  return isToman(currency) ? 'تومان' : 'ریال';
}

export function unitFactorOf(currency) {
  return isToman(currency) ? 10 : 1;
}

// A stored rial amount as shown in the given unit, with Persian digits.
export function moneyText(v, currency) {
  let n = v ? Number(v) : 0;
  if (Number.isNaN(n)) n = 0;
  return fmt(n / unitFactorOf(currency));
}
