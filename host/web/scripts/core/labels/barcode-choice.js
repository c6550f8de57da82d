// Which barcode a product's SKU is drawn as: EAN-13 when it is a valid
// EAN-13 code (or a UPC-A code, which is an EAN-13 code with a leading 0),
// Code 128 for any other code of printable ASCII; digits of every script
// count as ASCII digits.

import { toAsciiDigits } from '../text/text-fold.js';

export const EAN13 = 'ean13';
export const CODE128 = 'code128';

// The GS1 check digit of the digits before it.
function gs1CheckDigit(digits) {
  let sum = 0;
  for (let i = digits.length - 1, weight = 3; i >= 0; i--, weight = 4 - weight) sum += Number(digits[i]) * weight;
  return String((10 - (sum % 10)) % 10);
}

function validGs1(code) {
  return gs1CheckDigit(code.slice(0, -1)) === code.slice(-1);
}

const PRINTABLE_ASCII = /^[\x20-\x7E]+$/;

// { kind, value } of the SKU's barcode; { kind: null, reason } when there is
// none: 'none' for a product without an SKU, 'unprintable' for a code with
// characters no Code 128 scanner reads (Persian letters, say).
export function barcodeOf(sku) {
  const code = toAsciiDigits(sku == null ? '' : String(sku)).trim();
  if (!code) return { kind: null, reason: 'none' };
  if (/^\d{13}$/.test(code) && validGs1(code)) return { kind: EAN13, value: code };
  if (/^\d{12}$/.test(code) && validGs1(code)) return { kind: EAN13, value: '0' + code };
  if (!PRINTABLE_ASCII.test(code)) return { kind: null, reason: 'unprintable' };
  return { kind: CODE128, value: code };
}
