// Each product's barcode and QR code, worked out by the libraries: the bars
// of its barcode or SKU (JsBarcode's encoders) and a QR code of its link (uqr, its mask
// chosen by core/labels/qr-mask.js), each drawn once as SVG by
// core/labels/code-svg.js and kept with the product's record.

// The three encoders alone, not the whole library with its renderers.
import * as ean13Module from 'jsbarcode/bin/barcodes/EAN_UPC/EAN13.js';
import * as ean8Module from 'jsbarcode/bin/barcodes/EAN_UPC/EAN8.js';
import * as code128Module from 'jsbarcode/bin/barcodes/CODE128/CODE128_AUTO.js';
import { encode as encodeQr } from 'uqr';
import { productBarcode, EAN13, EAN8 } from '../../core/labels/barcode-choice.js';
import { qrSvg, barsSvg } from '../../core/labels/code-svg.js';
import { withBestMask } from '../../core/labels/qr-mask.js';
import { normalizedUrl } from '../../core/product/product.js';

// CommonJS modules marked __esModule: the class is their `default` export,
// which a bundler may or may not unwrap.
const classOf = (module) => (typeof module.default === 'function' ? module.default : module.default.default);
const Ean13Encoder = classOf(ean13Module);
const Ean8Encoder = classOf(ean8Module);
const Code128Encoder = classOf(code128Module);

function bitsOf(kind, value) {
  const Encoder = kind === EAN13 ? Ean13Encoder : (kind === EAN8 ? Ean8Encoder : Code128Encoder);
  const encoder = new Encoder(value, {});
  if (!encoder.valid()) return '';
  const encoded = encoder.encode();
  return Array.isArray(encoded) ? encoded.map((part) => part.data).join('') : encoded.data;
}

// The link's UTF-8 bytes at error correction M, drawn with mask 0 and then
// given the mask the penalty rules choose.
function qrOf(url) {
  if (!url) return '';
  const drawnWithMask0 = encodeQr(url, { ecc: 'M', border: 0, maskPattern: 0 });
  const qr = withBestMask(drawnWithMask0.data, drawnWithMask0.types, 'M');
  return qrSvg(qr.size, (r, c) => qr.dark[r * qr.size + c] === 1);
}

// Drawn codes kept per product record while its barcode, SKU and link stay
// the same: the preview's redraws and the print that follows draw each code once.
const drawn = new WeakMap(); // product -> { barcode, sku, url, bits, bars, qr }

function drawnCodes(p, url) {
  let known = drawn.get(p);
  if (!known || known.barcode !== p.barcode || known.sku !== p.sku || known.url !== url) {
    known = { barcode: p.barcode, sku: p.sku, url, bits: null, bars: '', qr: null };
    drawn.set(p, known);
  }
  return known;
}

// { kind, value, bits, bars, qr, missing } for one product: `bars` and `qr`
// are SVG drawings; `missing` is why it has no barcode ('none',
// 'unprintable'), or ''.
export function productCodes(p, { barcode = true, qr = true } = {}) {
  const choice = productBarcode(p);
  const codes = { kind: choice.kind, value: choice.value || '', bits: '', bars: '', qr: '', missing: choice.kind ? '' : choice.reason };
  if (!barcode && !qr) return codes;
  const url = normalizedUrl(p.url);
  const known = drawnCodes(p, url);
  if (barcode && choice.kind) {
    if (known.bits === null) {
      known.bits = bitsOf(choice.kind, choice.value);
      known.bars = known.bits ? barsSvg(known.bits) : '';
    }
    codes.bits = known.bits;
    codes.bars = known.bars;
  }
  if (qr) {
    if (known.qr === null) known.qr = qrOf(url);
    codes.qr = known.qr;
  }
  return codes;
}
