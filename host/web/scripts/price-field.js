// The text of a price field: the digits it holds, and those digits grouped
// by thousands as the field shows them.

export function priceDigits(v) {
  return String(v == null ? '' : v).replace(/[^0-9]/g, '');
}

export function priceGrouped(v) {
  return priceDigits(v).replace(/\B(?=(\d{3})+$)/g, ',');
}
