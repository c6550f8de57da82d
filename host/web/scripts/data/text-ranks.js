// The one kept text order of the page: the list's sorts and the workbook
// rank the same names and categories, so they share the ranks seen so far.

import { textOrder } from '../core/text/text-order.js';

export const sortByKnownTexts = textOrder();
