// Price-list images laid out before anything is drawn: the header, the
// products under their category headings spread over as many pages as they
// need, the footer; every text with its font, place and measured width.
// `measure(text, font)` is the width the drawing will give the text (the
// canvas's own measure, in the page). A name gives way to its price: it is
// cut with an ellipsis, an amount never is.

import { AVAILABLE, CALL_FOR_PRICE, callsForPrice, groupLabel } from '../product/product.js';
import { moneyText, currencyLabelOf } from '../product/money.js';
import { shownAmounts } from '../labels/label-fit.js';
import { contactParts } from '../outputs/catalog-markup.js';
import { toPersianDigits } from '../text/persian-digits.js';
import { OMIT_UNAVAILABLE } from './image-sizes.js';

// The family the page loads the shipped font under (its own name, so that a
// font of the same name installed on the machine never stands in for it).
export const IMAGE_FONT = 'Tovrelin Vazirmatn';

// Sizes in px at 1080 px wide; other widths scale them. Names stay at 28 px
// or more and amounts at 32 px or more, readable on a phone.
const BASE_WIDTH = 1080;
const SIZES = {
  margin: 48, pad: 18, gap: 24,
  header: 200, logo: 136, storeFont: 52, metaFont: 30,
  footerFont: 30, footerLine: 44, footerPad: 20, footerEmpty: 72,
  category: 66, categoryFont: 34,
  row: 86, oldLine: 50, pictureRow: 132, picture: 108,
  nameFont: 32, priceFont: 38, oldFont: 34,
};
const COMPACT = { header: 156, logo: 112, storeFont: 44, category: 58, row: 78, oldLine: 46, pictureRow: 124, picture: 96 };

const ELLIPSIS = '…';
const ADDRESS_PREFIX = 'نشانی: ';
const FOOTER_LINES = 4;
const SEPARATOR = '|';

// The images' font draws the Persian thousands separator «٬» (U+066C) as a
// Latin comma on the line; the modifier apostrophe (U+02BC) is its raised
// mark, as every other output shows «٬». Pixels only: no text is read back.
export const IMAGE_GROUP_MARK = '\u02BC';
function amountText(v, currency) {
  return moneyText(v, currency).replace(/\u066C/g, IMAGE_GROUP_MARK);
}

// Blanks and line breaks in a name or a setting read as one space.
function oneLine(value) {
  return String(value == null ? '' : value).replace(/\s+/g, ' ').trim();
}

// What every part of a page is measured with: the sizes at this image's
// scale, its fonts, and texts placed and fitted with `measure`.
function geometry(size, compact, measure) {
  const S = compact ? { ...SIZES, ...COMPACT } : SIZES;
  const scale = size.width / BASE_WIDTH;
  const px = (n) => Math.round(n * scale);
  const font = (weight, n) => `${weight} ${px(n)}px "${IMAGE_FONT}"`;
  // A text placed by its anchor: its right end for 'right', its left for 'left'.
  const text = (value, fontText, x, y, align, dir = 'rtl') => {
    const width = measure(value, fontText);
    const left = align === 'right' ? x - width : align === 'center' ? x - width / 2 : x;
    return { text: value, font: fontText, x, y, align, dir, width, left, right: left + width };
  };
  // The longest start of `value` that fits `room` with an ellipsis after it.
  const fitted = (value, fontText, room) => {
    if (measure(value, fontText) <= room) return { value, cut: false };
    const chars = Array.from(value);
    const cutAt = (n) => chars.slice(0, n).join('').replace(/[\s\u200c]+$/u, '') + ELLIPSIS;
    let low = 0;
    let high = chars.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (measure(cutAt(mid), fontText) <= room) low = mid;
      else high = mid - 1;
    }
    return { value: low ? cutAt(low) : ELLIPSIS, cut: true };
  };
  return { S, scale, px, font, text, fitted, measure, W: size.width, H: size.height, M: px(S.margin) };
}

// The header: logo at the right, the store's name, the list's number and date.
function headerLayout(g, settings, dateText, logo) {
  const { S, px, font, text, fitted, W, M } = g;
  const headerHeight = px(S.header);
  const logoSize = px(S.logo);
  const textRight = logo ? W - M - logoSize - px(S.gap) : W - M;
  const storeName = fitted(oneLine(settings.storeName), font(700, S.storeFont), textRight - M).value;
  const metaText = [
    `لیست قیمت شماره ${toPersianDigits(oneLine(settings.listNumber))}`,
    dateText ? `تاریخ ${dateText}` : '',
  ].filter(Boolean).join('   ');
  const meta = fitted(metaText, font(400, S.metaFont), textRight - M).value;
  return {
    height: headerHeight,
    logo: logo ? { x: W - M - logoSize, y: Math.round((headerHeight - logoSize) / 2), size: logoSize } : null,
    store: storeName ? text(storeName, font(700, S.storeFont), textRight, Math.round(headerHeight * 0.38), 'right') : null,
    meta: text(meta, font(400, S.metaFont), textRight, Math.round(storeName ? headerHeight * 0.72 : headerHeight / 2), 'right'),
  };
}

// The footer's contact parts on at most FOOTER_LINES lines of `room`, each
// part on the first line with room for it (so a long address does not push
// the short parts after it off the footer); `left` names the parts that
// found none.
function footerLines(g, settings, footerFont, room) {
  const { measure, fitted } = g;
  const parts = [
    ...contactParts({ phone: settings.phone }), [ADDRESS_PREFIX, settings.address],
    ...contactParts({ ...settings, phone: '' }), ['واتس‌اپ: ', settings.whatsapp],
  ].map(([prefix, value]) => [prefix, oneLine(value)])
    .filter(([, value]) => value !== '');
  const lines = [];
  const left = [];
  const separator = measure(` ${SEPARATOR} `, footerFont);
  for (const [prefix, value] of parts) {
    const prefixWidth = measure(prefix, footerFont);
    const shown = fitted(value, footerFont, room - prefixWidth).value;
    const width = prefixWidth + measure(shown, footerFont);
    const line = lines.find((l) => l.width + separator + width <= room);
    if (line) {
      line.parts.push({ prefix, value: shown, prefixWidth });
      line.width += separator + width;
    } else if (lines.length < FOOTER_LINES) {
      lines.push({ parts: [{ prefix, value: shown, prefixWidth }], width });
    } else {
      left.push(prefix.replace(/:\s*$/, ''));
    }
  }
  return { lines, left };
}

// The footer: the phone, the address, the other contact parts and WhatsApp,
// on at most four lines beside the page number (all six filled in, with
// an address, take four at 1080 px).
function footerLayout(g, settings) {
  const { S, px, font, text, measure, W, H, M } = g;
  const footerFont = font(400, S.footerFont);
  const pageNumberRoom = measure('۸۸۸ از ۸۸۸', footerFont) + px(S.gap);
  const { lines, left } = footerLines(g, settings, footerFont, W - 2 * M - pageNumberRoom);
  const lineHeight = px(S.footerLine);
  const footerHeight = lines.length ? 2 * px(S.footerPad) + lines.length * lineHeight : px(S.footerEmpty);
  const footerTop = H - footerHeight;
  const footerPieces = [];
  lines.forEach((line, n) => {
    const y = footerTop + px(S.footerPad) + Math.round(lineHeight * (n + 0.5));
    let x = W - M;
    line.parts.forEach((part, i) => {
      if (i) {
        const bar = text(` ${SEPARATOR} `, footerFont, x, y, 'right');
        footerPieces.push({ ...bar, role: 'separator' });
        x = bar.left;
      }
      footerPieces.push({ ...text(part.prefix, footerFont, x, y, 'right'), role: 'label' });
      // Each value kept whole in its own direction: "021-555" or "@shop"
      // left to right, the address as Persian text.
      const value = text(part.value, footerFont, x - part.prefixWidth, y, 'right', part.prefix === ADDRESS_PREFIX ? 'rtl' : 'ltr');
      footerPieces.push({ ...value, role: 'value' });
      x = value.left;
    });
  });
  return { footer: { top: footerTop, height: footerHeight, pieces: footerPieces, left }, footerFont };
}

// The products shown, by category in the list's order.
function productGroups(list, unavailable) {
  const shown = unavailable === OMIT_UNAVAILABLE ? list.filter((p) => p.status === AVAILABLE || callsForPrice(p)) : list;
  const groups = new Map();
  for (const p of shown) {
    const label = groupLabel(p);
    if (!groups.has(label)) groups.set(label, []);
    groups.get(label).push(p);
  }
  return { shown, groups };
}

// A product's row: its height (taller by a line for an old price struck
// above the new one), and the row itself at a height y.
function productRows(g, currency, pictures) {
  const { S, px, font, text, fitted, W, M } = g;
  const unit = currencyLabelOf(currency);
  const nameFont = font(400, S.nameFont);
  const priceFont = font(700, S.priceFont);
  const oldFont = font(400, S.oldFont);
  const pictureSize = px(S.picture);
  const pad = px(S.pad);
  const gap = px(S.gap);
  const struckOf = (p) => {
    const { now, old } = shownAmounts(p);
    return p.status === AVAILABLE && !!now && !!old;
  };
  const rowHeight = (p) => (pictures ? px(S.pictureRow) : px(S.row) + (struckOf(p) ? px(S.oldLine) : 0));
  const productItem = (p, y) => {
    const available = p.status === AVAILABLE || callsForPrice(p);
    const { now, old } = shownAmounts(p);
    const struck = struckOf(p);
    const height = rowHeight(p);
    const firstLine = struck ? y + Math.round((height - px(S.oldLine)) / 2) : y + Math.round(height / 2);
    let price;
    if (callsForPrice(p)) price = text(CALL_FOR_PRICE, priceFont, M + pad, firstLine, 'left');
    else if (!available) price = text('ناموجود', priceFont, M + pad, firstLine, 'left');
    else if (!now) price = text('بدون قیمت', font(400, S.nameFont), M + pad, firstLine, 'left');
    else price = text(`${amountText(now, currency)} ${unit}`, priceFont, M + pad, firstLine, 'left');
    const oldText = struck ? text(amountText(old, currency), oldFont, M + pad, firstLine + px(S.oldLine), 'left') : null;
    // The strike runs through the digits, which sit above the em box's middle.
    if (oldText) oldText.strike = oldText.y - px(S.oldFont * 0.2);
    const picture = pictures ? { x: W - M - pad - pictureSize, y: y + Math.round((height - pictureSize) / 2), size: pictureSize } : null;
    const nameRight = W - M - pad - (picture ? pictureSize + gap : 0);
    const nameLeft = Math.max(price.right, oldText ? oldText.right : 0) + gap;
    const name = fitted(oneLine(p.name), nameFont, Math.max(0, nameRight - nameLeft));
    return {
      kind: 'product', id: p.id, top: y, height, unavailable: !available,
      name: { ...text(name.value, nameFont, nameRight, y + Math.round(height / 2), 'right'), cut: name.cut, room: nameRight - nameLeft },
      price, old: oldText, picture,
    };
  };
  return { rowHeight, productItem };
}

// The products that open a new page when a page's rows may reach `limit`:
// a row goes on while it fits, with the heading its category needs on that
// page.
function pageStarts(groups, { top, rowHeight, categoryHeight }, limit) {
  const starts = new Set();
  let y = top;
  let onPage = false;
  for (const items of groups.values()) {
    let headed = false;
    for (const p of items) {
      if (y + rowHeight(p) + (headed ? 0 : categoryHeight) > limit && onPage) {
        starts.add(p);
        y = top;
        headed = false;
      }
      y += rowHeight(p) + (headed ? 0 : categoryHeight);
      headed = true;
      onPage = true;
    }
  }
  return starts;
}

// The pages are balanced: the lowest limit that still gives as few pages as
// the whole height does, so the last image is not left with a row or two.
function balancedStarts(groups, rows, bottom) {
  let limit = bottom;
  const fewest = pageStarts(groups, rows, bottom).size;
  if (fewest > 0) {
    let low = rows.top;
    while (low < limit) {
      const mid = (low + limit) >> 1;
      if (pageStarts(groups, rows, mid).size === fewest) limit = mid;
      else low = mid + 1;
    }
  }
  return pageStarts(groups, rows, limit);
}

// The rows laid out page by page, each category's heading (or its
// continuation) first on a page.
function pagesOf(g, groups, rows, starts) {
  const { S, px, font, text, fitted, W, M } = g;
  const categoryFont = font(700, S.categoryFont);
  const pad = px(S.pad);
  const pages = [];
  let page = { number: 1, items: [] };
  let y = rows.top;
  for (const [label, items] of groups) {
    items.forEach((p, i) => {
      if (starts.has(p)) {
        pages.push(page);
        page = { number: pages.length + 1, items: [] };
        y = rows.top;
      }
      if (i === 0 || starts.has(p)) {
        const title = fitted(i ? `${label} (ادامه)` : label, categoryFont, W - 2 * M - 2 * pad).value;
        page.items.push({
          kind: 'category', top: y, height: rows.categoryHeight,
          ...text(title, categoryFont, W - M - pad, y + Math.round(rows.categoryHeight / 2), 'right'),
        });
        y += rows.categoryHeight;
      }
      const item = rows.productItem(p, y);
      page.items.push(item);
      y += item.height;
    });
  }
  if (page.items.length) pages.push(page);
  return pages;
}

/**
 * The pages of images of `list` (in its order, grouped by category as the
 * catalogue groups them). `options`: { size: { width, height }, settings,
 * pictures (a small picture per product), unavailable ('show' or 'omit'),
 * dateText, logo (whether a logo is drawn) }. Returns { width, height,
 * scale, header, footer, pages: [{ number, items, pageNumber }], products }.
 * An item is { kind: 'category', text, top, height } or { kind: 'product',
 * id, top, height, unavailable, name, price, old, picture }; each text is
 * { text, font, x, y, align, dir, width, left, right } (y its middle).
 */
export function imagePages(list, options, measure) {
  const { size, settings, pictures = false, unavailable, dateText = '', logo = false } = options;
  const g = geometry(size, settings.theme === 'compact', measure);
  const header = headerLayout(g, settings, dateText, logo);
  const { footer, footerFont } = footerLayout(g, settings);
  const { shown, groups } = productGroups(list, unavailable);
  const rows = { ...productRows(g, settings.currency, pictures), top: header.height + g.px(14), categoryHeight: g.px(g.S.category) };
  const pages = pagesOf(g, groups, rows, balancedStarts(groups, rows, footer.top - g.px(10)));
  const many = pages.length > 1;
  for (const each of pages) {
    each.pageNumber = many
      ? g.text(`${toPersianDigits(each.number)} از ${toPersianDigits(pages.length)}`, footerFont, g.M, footer.top + Math.round(footer.height / 2), 'left')
      : null;
  }
  return { width: g.W, height: g.H, scale: g.scale, header, footer, pages, products: shown.length };
}
