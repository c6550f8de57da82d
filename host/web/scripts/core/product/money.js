// Amounts are stored in rial; the display unit only changes how they are
// shown and typed.

import { fmt } from '../text/format.js';

// The units' codes, as the settings and a price column keep them, and
// their names, in the order a unit is offered.
export const RIAL = 'rial';
export const TOMAN = 'toman';
export const UNIT_LABELS = Object.freeze({ [RIAL]: 'ریال', [TOMAN]: 'تومان' });

// The words a spreadsheet writes for each unit, as folded text: a cell's
// amount and a column's title are read with the same words.
export const RIAL_WORDS = Object.freeze([UNIT_LABELS[RIAL], 'rial', 'irr', 'rls']);
export const TOMAN_WORDS = Object.freeze([UNIT_LABELS[TOMAN], 'تومن', 'ت', 'toman', 'irt']);

export function isToman(currency) {
  return currency === TOMAN;
}

export function currencyLabelOf(currency) {
  return UNIT_LABELS[isToman(currency) ? TOMAN : RIAL];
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
