// A code a barcode scanner typed, compared with the products' barcodes and
// SKUs: digits
// of every script folded, and letters typed on the Persian layout read back
// as the Latin keys (see keyboard-layout.js), on both sides.

import { foldText } from './text-fold.js';
import { persianKeysAsLatin } from './keyboard-layout.js';

export function scanCodeKey(text) {
  return foldText(persianKeysAsLatin(foldText(text)));
}

function codeIs(value, key) {
  return value != null && String(value).trim() !== '' && scanCodeKey(value) === key;
}

// The products whose barcode or SKU is the code, in the given order.
export function productsWithCode(products, code) {
  const key = scanCodeKey(code);
  if (!key) return [];
  return products.filter((p) => codeIs(p.barcode, key) || codeIs(p.sku, key));
}
