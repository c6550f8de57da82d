// Which barcode a product is drawn as: its barcode field first, then its
// SKU. EAN-13 when the code is a valid EAN-13 code (or a UPC-A code, which
// is an EAN-13 code with a leading 0), EAN-8 for a valid EAN-8 code in the
// barcode field, Code 128 for any other code of printable ASCII; digits of
// every script count as ASCII digits.

import { toAsciiDigits } from '../text/text-fold.js';

export const EAN13 = 'ean13';
export const EAN8 = 'ean8';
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

// Whether a value is a GS1 code (EAN-8, UPC-A, EAN-13 or GTIN-14) with a
// right check digit: the digits of a barcode, not an amount.
export function isGs1Code(value) {
  if (typeof value !== 'string' && typeof value !== 'number') return false;
  const code = toAsciiDigits(String(value)).trim();
  return /^(\d{8}|\d{12,14})$/.test(code) && validGs1(code);
}

const PRINTABLE_ASCII = /^[\x20-\x7E]+$/;

// { kind, value } of a code's barcode; { kind: null, reason } when there is
// none: 'none' for no code, 'unprintable' for a code with characters no
// Code 128 scanner reads (Persian letters, say). `ean8` lets an 8-digit
// code be drawn as EAN-8 (a barcode field's; an SKU of 8 digits stays Code 128).
export function barcodeOf(sku, { ean8 = false } = {}) {
  const code = toAsciiDigits(sku == null ? '' : String(sku)).trim();
  if (!code) return { kind: null, reason: 'none' };
  if (/^\d{13}$/.test(code) && validGs1(code)) return { kind: EAN13, value: code };
  if (/^\d{12}$/.test(code) && validGs1(code)) return { kind: EAN13, value: '0' + code };
  if (ean8 && /^\d{8}$/.test(code) && validGs1(code)) return { kind: EAN8, value: code };
  if (!PRINTABLE_ASCII.test(code)) return { kind: null, reason: 'unprintable' };
  return { kind: CODE128, value: code };
}

// A product's barcode: its barcode field when that can be drawn, else its
// SKU's; the reason given is the barcode field's when the SKU has none.
export function productBarcode(p) {
  const own = barcodeOf(p.barcode, { ean8: true });
  if (own.kind) return own;
  const bySku = barcodeOf(p.sku);
  if (bySku.kind || own.reason === 'none') return bySku;
  return own;
}
