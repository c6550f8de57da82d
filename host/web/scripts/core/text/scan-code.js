// A code a barcode scanner typed, compared with the products' SKUs: digits
// of every script folded, and letters typed on the Persian layout read back
// as the Latin keys (see keyboard-layout.js), on both sides.

import { foldText } from './text-fold.js';
import { persianKeysAsLatin } from './keyboard-layout.js';

export function scanCodeKey(text) {
  return foldText(persianKeysAsLatin(foldText(text)));
}

// The products whose SKU is the code, in the given order.
export function productsWithCode(products, code) {
  const key = scanCodeKey(code);
  if (!key) return [];
  return products.filter((p) => p.sku != null && String(p.sku).trim() !== '' && scanCodeKey(p.sku) === key);
}
