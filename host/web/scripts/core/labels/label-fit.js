// What fits on a label of a given size, in mm: the price always, whole; then
// the barcode, one line of the name, the QR code; then the name at its full
// size and a second line of it, and the small lines in order of need
// (store, then status and date, then category). What was ticked and does not
// fit is named, so the labels window can say it.

import { moneyText, currencyLabelOf, unitFactorOf } from '../product/money.js';
import { productBarcode } from './barcode-choice.js';
import { callsForPrice, normalizedUrl } from '../product/product.js';

export const PADDING = 1.5; // mm inside each label's edge
export const LINE = 1.25; // line height, in ems
export const GAP = 0.3; // mm between a label's parts
export const NAME_MIN = 1.8; // mm, the smallest font the name is drawn in

const clamp = (low, value, high) => Math.max(low, Math.min(high, value));
// Sizes are written to the hundredth of a mm; rounded down, what is
// counted never falls short of what is drawn.
const down = (n) => Math.floor(n * 100) / 100;

// Sizes in mm that follow the label's size.
export function labelSizes(layout, fields) {
  const innerWidth = layout.width - 2 * PADDING;
  const innerHeight = layout.height - 2 * PADDING;
  const qr = fields.qr ? down(clamp(8, innerHeight * 0.38, 24)) : 0;
  return {
    innerWidth,
    innerHeight,
    small: down(clamp(1.8, layout.height * 0.06, 3.2)),
    name: down(clamp(2.2, layout.height * 0.1, 5)),
    price: down(clamp(3, layout.height * 0.2, 12)),
    bars: down(clamp(5, innerHeight * 0.24, 14)),
    qr,
    codesWidth: innerWidth - (qr ? qr + 1 : 0),
  };
}

// The bars' block: the bars and their code in digits under them, always
// (a cashier types the digits when a scan fails); a label with no room for
// both leaves the barcode out and says so.
function barsHeight(sizes) {
  return sizes.bars + sizes.small;
}

// A price's font size: as large as the label allows, small enough that the
// whole amount and its unit fit across the label (the name gives way, the
// price never). Widths are counted generously per character.
function priceFont(sizes, amountText, unit) {
  const across = amountText.length * 0.62 + unit.length * 0.4 + 0.5;
  return down(Math.min(sizes.price, sizes.innerWidth / across));
}

// The amounts a label shows, in rial: `now` (0 for no price) and the
// regular price struck above it (`old`, 0 for none).
export function shownAmounts(p) {
  const price = Number(p.price) || 0;
  const discount = Number(p.discountPrice) || 0;
  const now = discount > 0 && (discount < price || !price) ? discount : price;
  return { now, old: now !== price && price ? price : 0 };
}

// The price shown: the discounted one when there is one, the regular one
// above it struck through; fonts in mm. `now` is 0 for a product without a price.
export function priceParts(p, settings, sizes) {
  const unit = currencyLabelOf(settings.currency);
  if (callsForPrice(p)) return { now: 0, unit, call: true };
  const { now, old } = shownAmounts(p);
  if (!now) return { now: 0, unit };
  const nowText = moneyText(now, settings.currency);
  const font = priceFont(sizes, nowText, unit);
  if (!old) return { now, nowText, font, unit };
  const oldText = moneyText(old, settings.currency);
  const oldFont = Math.min(Math.max(sizes.small, down(font * 0.5)), priceFont(sizes, oldText, unit));
  return { now, nowText, font, oldText, oldFont, unit };
}

// The height of a label's blocks stacked top to bottom with a gap between
// each two: the price's (`priceHeight`, in `priceBlocks` blocks), then the
// codes' row and the text above, where they are (not 0).
function stacked(priceHeight, priceBlocks, codes, text) {
  const blocks = priceBlocks + (codes > 0 ? 1 : 0) + (text > 0 ? 1 : 0);
  return priceHeight + codes + text + GAP * Math.max(0, blocks - 1);
}

/**
 * How one label is filled: { sizes, price, bars, qr, name: { font, lines }
 * or null, small: the small lines kept ('store', 'meta', 'category'),
 * dropped: the ticked fields that do not fit (keys of LABEL_FIELDS) }.
 * `has` tells whether the product has a barcode (`bars`) and a QR code
 * (`qr`); `sizes` are labelSizes(layout, fields), when already worked out.
 */
export function labelFit(layout, fields, p, settings, has, sizes = labelSizes(layout, fields)) {
  const inner = sizes.innerHeight + 0.005;
  const price = fields.price ? priceParts(p, settings, sizes) : null;
  let priceHeight = 0;
  let priceBlocks = 0;
  if (price && price.now) {
    priceHeight = price.font * LINE + (price.oldText ? price.oldFont * LINE + GAP : 0);
    priceBlocks = price.oldText ? 2 : 1;
  } else if (price) {
    priceHeight = sizes.small * LINE;
    priceBlocks = 1;
  }
  const barsTall = barsHeight(sizes);
  const nameMin = NAME_MIN * LINE;
  const dropped = [];

  // In order of need, each kept only when it fits beside those before it.
  const bars = !!(fields.barcode && has.bars) && stacked(priceHeight, priceBlocks, barsTall, 0) <= inner;
  const nameShown = !!fields.name && stacked(priceHeight, priceBlocks, bars ? barsTall : 0, nameMin) <= inner;
  const qr = !!(fields.qr && has.qr) &&
    stacked(priceHeight, priceBlocks, Math.max(bars ? barsTall : 0, sizes.qr), nameShown ? nameMin : 0) <= inner;
  if (fields.barcode && has.bars && !bars) dropped.push('barcode');
  if (fields.name && !nameShown) dropped.push('name');
  if (fields.qr && has.qr && !qr) dropped.push('qr');

  // The text above the price takes what is left.
  const below = stacked(priceHeight, priceBlocks, Math.max(bars ? barsTall : 0, qr ? sizes.qr : 0), 0);
  let room = inner - below - (below > 0 ? GAP : 0);
  const pieces = [];
  if (fields.store && settings.storeName) pieces.push('store');
  if ((fields.status && p.status) || fields.date) pieces.push('meta');
  if (fields.category && p.category) pieces.push('category');
  const line = sizes.small * LINE;
  let name = null;
  if (nameShown) {
    const font = room < sizes.name * LINE ? Math.max(NAME_MIN, down(room / LINE)) : sizes.name;
    const lines = room >= 2 * font * LINE + (pieces.length ? line : 0) ? 2 : 1;
    room -= lines * font * LINE;
    name = { font, lines };
  }
  const small = [];
  for (const piece of pieces) {
    if (room < line) break;
    small.push(piece);
    room -= line;
  }
  for (const piece of pieces) {
    if (small.includes(piece)) continue;
    if (piece === 'meta') {
      if (fields.status && p.status) dropped.push('status');
      if (fields.date) dropped.push('date');
    } else dropped.push(piece);
  }
  return { sizes, price, bars, qr, name, small, dropped };
}

// Whether a product has a barcode and a QR code to draw.
export function codesOf(p) {
  return { bars: !!productBarcode(p).kind, qr: !!normalizedUrl(p.url) };
}

// What a product's fit depends on besides the window's choices: its
// amounts' lengths as shown (a whole number's text is as long as its digits
// make it; one with a fraction is taken as it is), its codes, and whether
// it has a category and a status.
function fitKey(p, factor, has) {
  const shown = (rial) => {
    const amount = rial / factor;
    return Number.isInteger(amount) ? String(amount).length : String(amount);
  };
  const { now, old } = shownAmounts(p);
  return `${now ? shown(now) : 0}|${old ? shown(old) : 0}|${has.bars}|${has.qr}|${!!p.category}|${!!p.status}|${callsForPrice(p)}`;
}

// For the labels window: how many of `products` lose each ticked field on
// this label size, as { field key: count }. Products alike in what their
// fit depends on are fitted once.
export function droppedFields(products, { layout, fields, settings }) {
  const sizes = labelSizes(layout, fields);
  const factor = unitFactorOf(settings.currency);
  const fitted = new Map(); // fitKey -> the fields it drops
  const counts = {};
  for (const p of products) {
    const has = codesOf(p);
    const key = fitKey(p, factor, has);
    let dropped = fitted.get(key);
    if (!dropped) {
      dropped = labelFit(layout, fields, p, settings, has, sizes).dropped;
      fitted.set(key, dropped);
    }
    for (const field of dropped) counts[field] = (counts[field] || 0) + 1;
  }
  return counts;
}
