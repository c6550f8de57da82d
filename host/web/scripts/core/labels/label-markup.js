// The labels as a print document: one page per sheet at its true size in mm
// (@page size), each label placed in mm. The preview shows the same
// document, with the sheet's empty places outlined. On screen a sheet is
// laid out and drawn only as it scrolls into view (content-visibility);
// printing lays out every sheet.

import { esc } from '../text/format.js';
import { CALL_FOR_PRICE } from '../product/product.js';
import { toPersianDigits } from '../text/persian-digits.js';
import { labelsPerPage, slotPlace } from './label-layouts.js';
import { barsSvg, barsWidth } from './code-svg.js';
import { labelFit, PADDING, LINE, GAP } from './label-fit.js';

const BAR_MODULE = 0.33; // mm, a bar module at full size
const FONT = 'Tahoma, sans-serif';

const mm = (n) => `${Math.round(n * 100) / 100}mm`;

function priceMarkup(price, sizes) {
  if (price.call) return `<div class="label-noprice label-call" style="font-size:${mm(sizes.small)}"><b>${CALL_FOR_PRICE}</b></div>`;
  if (!price.now) return `<div class="label-noprice" style="font-size:${mm(sizes.small)}">بدون قیمت</div>`;
  const old = price.oldText
    ? `<div class="label-old" style="font-size:${mm(price.oldFont)}"><s><span class="price-num">${price.oldText}</span></s></div>`
    : '';
  return old + `<div class="label-price" style="font-size:${mm(price.font)}"><b class="price-num">${price.nowText}</b> <span class="label-unit">${esc(price.unit)}</span></div>`;
}

function barcodeMarkup(codes, sizes) {
  const width = Math.min(sizes.codesWidth, barsWidth(codes.bits) * BAR_MODULE);
  const text = `<div class="label-code-text" style="font-size:${mm(sizes.small * 0.9)}">${esc(codes.value)}</div>`;
  return `<div class="label-barcode" data-code="${esc(codes.value)}" data-kind="${esc(codes.kind)}" style="width:${mm(width)}">` +
    `<div style="height:${mm(sizes.bars)}">${codes.bars || barsSvg(codes.bits)}</div>${text}</div>`;
}

// One label's inside, as core/labels/label-fit.js fills it.
export function labelMarkup({ product: p, codes = {} }, { layout, fields, settings, dateText }) {
  const fit = labelFit(layout, fields, p, settings, { bars: !!codes.bits, qr: !!codes.qr });
  const { sizes } = fit;
  const small = `font-size:${mm(sizes.small)}`;
  const kept = (key) => fit.small.includes(key);
  const text = [];
  if (kept('store')) text.push(`<div class="label-store" style="${small}">${esc(settings.storeName)}</div>`);
  if (fit.name) {
    text.push(`<div class="label-name" style="font-size:${mm(fit.name.font)};-webkit-line-clamp:${fit.name.lines};max-height:${mm(fit.name.font * LINE * fit.name.lines)}">${esc(p.name)}</div>`);
  }
  if (kept('category')) text.push(`<div class="label-category" style="${small}">${esc(p.category)}</div>`);
  if (kept('meta')) {
    const meta = [fields.status ? esc(p.status) : '', fields.date ? esc(dateText) : ''].filter(Boolean);
    text.push(`<div class="label-meta" style="${small}">${meta.join(' · ')}</div>`);
  }
  const priceHtml = fit.price ? priceMarkup(fit.price, sizes) : '';
  const bars = fit.bars ? barcodeMarkup(codes, sizes) : '';
  const qr = fit.qr ? `<div class="label-qr" style="width:${mm(sizes.qr)};height:${mm(sizes.qr)}">${codes.qr}</div>` : '';
  const codesRow = bars || qr ? `<div class="label-codes">${bars}${qr}</div>` : '';
  return (text.length ? `<div class="label-text">${text.join('')}</div>` : '') + priceHtml + codesRow;
}

export const LABEL_STYLE = `
*{box-sizing:border-box}
html,body{margin:0;padding:0}
body{font-family:${FONT};color:#000;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.sheet{position:relative;overflow:hidden;background:#fff;break-after:page;page-break-after:always}
.sheet:last-child{break-after:auto;page-break-after:auto}
.price-label,.label-slot{position:absolute;overflow:hidden}
.price-label{padding:${PADDING}mm;display:flex;flex-direction:column;gap:${GAP}mm;line-height:${LINE}}
.label-text{flex:1 1 auto;min-height:0;overflow:hidden}
.label-store,.label-category,.label-meta{white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.label-store{font-weight:bold}
.label-name{font-weight:bold;display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:2;overflow:hidden;overflow-wrap:anywhere}
.label-old,.label-price,.label-noprice{flex:none;white-space:nowrap;text-align:center}
.label-old{color:#333}
.label-unit{font-size:.6em}
.price-num{direction:ltr;unicode-bidi:isolate;font-variant-numeric:tabular-nums;white-space:nowrap}
.label-codes{flex:none;display:flex;align-items:flex-end;justify-content:space-around;gap:1mm;direction:ltr}
.label-barcode svg,.label-qr svg{display:block;width:100%;height:100%}
.label-code-text{text-align:center;font-family:monospace;line-height:1.1;direction:ltr}
.label-qr{flex:none}
@media screen{
body{background:#d4d4d4;padding:4mm 0}
.sheet{margin:0 auto 4mm;box-shadow:0 1px 4px rgba(0,0,0,.3);content-visibility:auto}
.price-label,.label-slot{outline:.2mm dashed #bbb}
.print-bar{position:sticky;top:0;text-align:center;padding:2mm;background:#f4f4f4;z-index:1}
.print-bar button{font:inherit;font-size:15px;padding:6px 18px;cursor:pointer}
}
@media print{.print-bar{display:none}}`;

// The sheets' markup: `labels` fill the places from `start` (0 first);
// `emptySlots` outlines the places left free (the preview).
// Each product's label is made once, however many copies it has: the
// copies repeat the same markup.
export function sheetsMarkup(labels, options) {
  const { layout, start = 0, emptySlots = false, pages = Infinity } = options;
  const perPage = labelsPerPage(layout);
  const used = start + labels.length;
  const pageCount = Math.min(pages, Math.max(1, Math.ceil(used / perPage)));
  const made = new Map(); // product -> its label's markup
  const sheets = [];
  for (let page = 0; page < pageCount; page++) {
    let html = '';
    for (let slot = page * perPage; slot < (page + 1) * perPage; slot++) {
      const place = slotPlace(layout, slot);
      const at = `right:${mm(place.right)};top:${mm(place.top)}`;
      const label = slot >= start && slot < used ? labels[slot - start] : null;
      if (label) {
        let inside = made.get(label.product);
        if (inside === undefined) {
          inside = labelMarkup(label, options);
          made.set(label.product, inside);
        }
        html += `<div class="price-label" data-id="${esc(label.product.id)}" style="${at}">${inside}</div>`;
      } else if (emptySlots) html += `<div class="label-slot" style="${at}"></div>`;
    }
    sheets.push(`<section class="sheet">${html}</section>`);
  }
  return sheets.join('');
}

// The page's and the labels' sizes, the same for every sheet and label.
function sizeStyle(layout) {
  return `@page{size:${mm(layout.pageWidth)} ${mm(layout.pageHeight)};margin:0}` +
    `.sheet{width:${mm(layout.pageWidth)};height:${mm(layout.pageHeight)}}` +
    `.price-label,.label-slot{width:${mm(layout.width)};height:${mm(layout.height)}}`;
}

// The whole print document.
export function labelsDocument(labels, options) {
  const page = sizeStyle(options.layout);
  const bar = options.preview ? '' : '<div class="print-bar"><button type="button" onclick="print()">چاپ / ذخیره PDF</button></div>';
  return `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8"><title>برچسب قیمت - ${toPersianDigits(labels.length)} برچسب</title>` +
    `<style>${page}${LABEL_STYLE}${options.extraStyle || ''}</style></head><body>${bar}${sheetsMarkup(labels, options)}</body></html>`;
}

// The day's date in the Solar Hijri calendar, in Persian digits.
export function solarDateText(date) {
  return new Intl.DateTimeFormat('fa-IR-u-ca-persian', { year: 'numeric', month: '2-digit', day: '2-digit' }).format(date);
}
