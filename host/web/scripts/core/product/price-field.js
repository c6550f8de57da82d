// The text of a price field: the digits it holds, and those digits grouped
// by thousands as the field shows them. Persian and Arabic-Indic digits count
// as the ASCII digits they stand for; separators, unit words and other
// characters drop out.

import { toAsciiDigits } from '../text/text-fold.js';

export function priceDigits(v) {
  return toAsciiDigits(v).replace(/[^0-9]/g, '');
}

export function priceGrouped(v) {
  return priceDigits(v).replace(/\B(?=(\d{3})+$)/g, ',');
}
