// Which column of a sheet feeds which product field: header titles scored
// by meaning under the folding rule, the header row and the sheet found,
// and a mapping the preview shows and the user may change.

import { foldText } from '../text/text-fold.js';
import { cellText, isBlankCell, columnName } from '../sheets/sheet-cell.js';
import { readAmount, readStatus } from '../text/amount-text.js';
import { PRICE_FIELDS, PRICE_LABELS } from '../product/product.js';
import { RIAL, TOMAN, RIAL_WORDS, TOMAN_WORDS, UNIT_LABELS } from '../product/money.js';
import { XLSX_TITLES } from '../outputs/workbook-write.js';
import { persianNumber } from '../text/persian-digits.js';
import { columnShape, likelyField, readsAsProducts, isAmounts, isTexts, countNumbers } from './column-values.js';
import { wooCommerceColumns } from './woocommerce-columns.js';

export { PRICE_FIELDS };

export const XLSX_NO_SHEET = 'شیت اکسل پیدا نشد.';
export const XLSX_NO_DATA = 'فایل اکسل داده قابل ورود ندارد.';
export const XLSX_NO_LAYOUT = 'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.';

export const FIELDS = ['name', 'sku', 'barcode', 'description', 'category', ...PRICE_FIELDS, 'status', 'quantity', 'url'];

// What the preview's selectors call the fields.
export const FIELD_LABELS = Object.freeze({
  name: 'نام کالا',
  sku: 'کد کالا',
  barcode: 'بارکد',
  description: 'توضیحات',
  category: 'دسته‌بندی',
  ...PRICE_LABELS,
  status: 'وضعیت',
  quantity: 'موجودی (تعداد)',
  url: 'لینک محصول',
});
export const IGNORE_LABEL = 'نادیده گرفتن';

// The titles of our own workbook, A to H, and of the import template: the
// template's columns are titled as the preview names their fields.
export const OWN_TITLES = XLSX_TITLES;
const TEMPLATE_FIELDS = ['name', 'sku', 'description', 'category', ...PRICE_FIELDS, 'status', 'url'];
export const TEMPLATE_TITLES = TEMPLATE_FIELDS.map((field) => FIELD_LABELS[field]);

// The template's titles for a shop, its price titles naming the unit the
// shop works in: "قیمت فروش (تومان)".
export function templateTitles(currency) {
  const unit = UNIT_LABELS[currency === TOMAN ? TOMAN : RIAL];
  return TEMPLATE_FIELDS.map((field) => FIELD_LABELS[field] + (PRICE_FIELDS.includes(field) ? ' (' + unit + ')' : ''));
}

function layoutError(message, code) {
  const error = new Error(message);
  error.code = code;
  return error;
}

// Older price lists without a header row: A status text, B status code,
// C price, D name, E category, F link.
const HEADERLESS = [[0, 'status'], [2, 'price'], [3, 'name'], [4, 'category'], [5, 'url']];
const HEADERLESS_STATUS_CODE = 1;

const UNIT_TOKENS = new Map([...TOMAN_WORDS.map((w) => [w, TOMAN]), ...RIAL_WORDS.map((w) => [w, RIAL])]);
const PUNCTUATION = /[()[\]{}:\-_/\\|.*#،,؛;"'«»!?؟+=<>]+/g;

// A header title folded, stripped of punctuation and of its unit words:
// "قیمت (تومان)" is the title "قیمت" with the unit toman.
export function readTitle(value) {
  const folded = foldText(cellText(value));
  const tokens = folded.replace(PUNCTUATION, ' ').split(' ').filter(Boolean);
  let unit = null;
  const kept = [];
  for (let i = 0; i < tokens.length; i++) {
    const u = UNIT_TOKENS.get(tokens[i]);
    if (u && tokens.length > 1) {
      unit = u;
      if (kept[kept.length - 1] === 'به') kept.pop();
      continue;
    }
    kept.push(tokens[i]);
  }
  return { folded, base: kept.join(' '), tokens: kept, percent: folded.includes('%'), unit };
}

const LINK = ['لینک', 'آدرس', 'url', 'link', 'نشانی', 'وب سایت', 'سایت', 'website', 'href'];
const CODE = ['کد', 'شناسه', 'sku', 'بارکد', 'barcode', 'code', 'id'];
const PRICE = ['قیمت', 'فی', 'مبلغ', 'بها', 'price'];
const PURCHASE = ['خرید', 'purchase', 'cost', 'تمام شده'];
const DISCOUNT = ['تخفیف', 'ویژه', 'حراج', 'discount'];
const WHOLESALE = ['همکار', 'عمده', 'wholesale', 'نماینده', 'dealer'];
const CONSUMER = ['مصرف', 'consumer', 'retail', 'msrp'];
const STATUS = ['وضعیت', 'status', 'availability'];
const QUANTITY = ['تعداد', 'مقدار', 'موجودی', 'qty', 'quantity', 'stock'];
const CATEGORY = ['دسته', 'گروه', 'category', 'group'];
const DESCRIPTION = ['توضیح', 'مشخصات', 'description', 'desc', 'details'];
const PERCENT = ['درصد', 'percent'];
const BARCODE = ['بارکد', 'barcode', 'ean', 'gtin', 'upc'];
// Columns that shops keep beside their products and that are none of ours.
const OTHER = ['تصویر', 'عکس', 'image', 'photo', 'picture', 'برند', 'brand', 'وزن', 'weight', 'رنگ', 'color',
  'گارانتی', 'warranty', 'تاریخ', 'date', 'واحد', 'unit'];
const ROW_TOKENS = ['ردیف', 'row'];
const ROW_TITLES = ['شماره', 'no', 'n', 'ش'];

// Per field: exact titles, words a title may contain, and words that rule
// the field out. An exact title always wins over a containing one.
const RULES = {
  name: {
    exact: ['نام کالا', 'نام محصول', 'عنوان محصول', 'عنوان کالا', 'نام', 'عنوان', 'کالا', 'محصول', 'شرح کالا',
      'نام و مشخصات کالا', 'نام کالا خدمات', 'شرح کالا خدمات', 'product', 'product name', 'name', 'item', 'title'],
    words: ['نام', 'عنوان', 'کالا', 'محصول', 'name', 'product', 'item', 'title'],
    not: [LINK, CODE, PRICE, PURCHASE, STATUS, QUANTITY, CATEGORY, DESCRIPTION, OTHER, ['مدل']],
  },
  sku: {
    exact: ['کد کالا', 'کد محصول', 'کد', 'شناسه', 'شناسه کالا', 'شناسه محصول', 'sku', 'کد یا مدل', 'مدل', 'مدل کالا',
      'کد انبار', 'code', 'product code', 'item code', 'part number', 'شماره فنی', 'پارت نامبر'],
    words: ['کد', 'شناسه', 'sku', 'مدل', 'code', 'part number'],
    not: [PRICE, OTHER, BARCODE],
  },
  barcode: {
    exact: ['بارکد', 'بارکد کالا', 'بارکد محصول', 'کد بارکد', 'شماره بارکد', 'barcode', 'ean', 'ean13', 'ean 13', 'upc',
      'gtin', 'ایران کد'],
    words: BARCODE,
    not: [PRICE, OTHER],
  },
  description: {
    exact: ['توضیحات', 'توضیح', 'شرح', 'مشخصات', 'مشخصات فنی', 'description', 'details'],
    words: ['توضیح', 'شرح', 'مشخصات', 'description', 'desc', 'details'],
    not: [LINK, CODE, PRICE, OTHER],
  },
  category: {
    exact: ['دسته بندی', 'دسته', 'گروه', 'گروه کالا', 'دسته کالا', 'دسته بندی کالا', 'category', 'group'],
    words: CATEGORY,
    not: [LINK, CODE, PRICE, OTHER],
  },
  price: {
    exact: ['قیمت', 'قیمت فروش', 'فی', 'فی فروش', 'مبلغ', 'بها', 'قیمت واحد', 'فی واحد', 'قیمت کالا', 'قیمت نهایی',
      'قیمت روز', 'price', 'sale price', 'selling price', 'unit price'],
    words: PRICE,
    not: [LINK, CODE, PURCHASE, DISCOUNT, WHOLESALE, CONSUMER, PERCENT, QUANTITY, OTHER],
  },
  discountPrice: {
    exact: ['قیمت تخفیف دار', 'قیمت تخفیف', 'قیمت با تخفیف', 'قیمت ویژه', 'قیمت حراج', 'تخفیف دار', 'discount price'],
    words: ['قیمت تخفیف', 'تخفیف دار', 'با تخفیف', 'ویژه', 'حراج', 'discount price'],
    not: [LINK, CODE, PURCHASE, PERCENT, OTHER],
  },
  purchasePrice: {
    exact: ['قیمت خرید', 'فی خرید', 'خرید', 'قیمت تمام شده', 'purchase price', 'cost'],
    words: PURCHASE,
    not: [LINK, CODE, PERCENT, OTHER],
  },
  wholesalePrice: {
    exact: ['قیمت همکاری', 'قیمت همکار', 'قیمت عمده', 'قیمت نماینده', 'همکاری', 'همکار', 'عمده', 'wholesale', 'wholesale price'],
    words: WHOLESALE,
    not: [LINK, CODE, PURCHASE, PERCENT, OTHER],
  },
  consumerPrice: {
    exact: ['قیمت مصرف کننده', 'قیمت مصرف', 'مصرف کننده', 'قیمت درج شده', 'consumer price', 'retail price', 'msrp'],
    words: CONSUMER,
    not: [LINK, CODE, PURCHASE, PERCENT, OTHER],
  },
  status: {
    exact: ['وضعیت', 'وضعیت موجودی', 'وضعیت کالا', 'موجود', 'status', 'availability'],
    words: [...STATUS, 'موجود'],
    not: [LINK, CODE, PRICE, OTHER],
  },
  quantity: {
    exact: ['موجودی', 'تعداد', 'مقدار', 'تعداد موجودی', 'موجودی انبار', 'stock', 'qty', 'quantity'],
    words: QUANTITY,
    not: [LINK, CODE, PRICE, STATUS, OTHER],
  },
  url: {
    exact: ['لینک', 'لینک محصول', 'لینک کالا', 'آدرس', 'آدرس صفحه', 'آدرس محصول', 'نشانی', 'url', 'link', 'وب سایت'],
    words: LINK,
    not: [CODE, ['تصویر', 'عکس', 'image', 'photo', 'picture']],
  },
};

// Short words match whole words only ("فی" is no part of "توضیحات"); longer
// ones match anywhere ("همکار" in "همکاری").
function holds(title, word) {
  if (word.length <= 3 && !word.includes(' ')) return title.tokens.includes(word);
  return title.base.includes(word);
}

const EXACT = Object.fromEntries(Object.entries(RULES).map(([field, rule]) =>
  [field, new Set(rule.exact.map((t) => readTitle(t).base))]));

function isRowNumberTitle(title) {
  return ROW_TOKENS.some((w) => title.tokens.includes(w)) || ROW_TITLES.includes(title.base);
}

// How well a title names a field: 1000 for an exact title, 100 and more
// for a title that holds one of its words (longer words say more), else 0.
export function scoreTitle(title, field) {
  if (title.base === '' || isRowNumberTitle(title)) return 0;
  if (EXACT[field].has(title.base)) return 1000;
  const rule = RULES[field];
  if (title.percent && PRICE_FIELDS.includes(field)) return 0;
  if (rule.not.some((list) => list.some((w) => holds(title, w)))) return 0;
  let best = 0;
  for (const w of rule.words) if (holds(title, w)) best = Math.max(best, 100 + w.length);
  return best;
}

// Header cells to fields: the best-scored pairs first, one field per cell
// and one cell per field; equal scores go to the leftmost cell. An exact
// title that also names another field yields to one that names only this
// field: "نام کالا" is the name beside "شرح کالا", which is then the
// description. `variants[col]` are other readings of a column's title (in
// a header of two rows, the lower title alone); the best one counts.
export function matchTitles(headerRow, variants = []) {
  const titles = [];
  const pairs = [];
  for (const key of Object.keys(headerRow)) {
    const col = Number(key);
    const title = readTitle(headerRow[col]);
    titles[col] = title;
    const others = (variants[col] || []).map(readTitle);
    const ofCell = [];
    FIELDS.forEach((field, order) => {
      const score = others.reduce((best, t) => Math.max(best, scoreTitle(t, field)), scoreTitle(title, field));
      if (score > 0) ofCell.push({ col, field, score, order });
    });
    if (ofCell.length > 1) for (const p of ofCell) if (p.score >= 1000) p.score -= 1;
    pairs.push(...ofCell);
  }
  pairs.sort((a, b) => b.score - a.score || a.col - b.col || a.order - b.order);
  const byCol = new Map();
  const taken = new Set();
  for (const p of pairs) {
    if (byCol.has(p.col) || taken.has(p.field)) continue;
    byCol.set(p.col, p.field);
    taken.add(p.field);
  }
  return { titles, byCol };
}

const OWN_KEYS = new Set(OWN_TITLES.map(foldText));
// Titles no template header has: one of them tells our own workbook apart.
const OWN_ONLY_KEYS = OWN_TITLES.filter((t) => !TEMPLATE_TITLES.includes(t)).map(foldText);

function isOwnHeader(headerRow) {
  const present = new Set(Object.values(headerRow).map((v) => foldText(cellText(v))).filter((t) => OWN_KEYS.has(t)));
  return present.size >= 5 && OWN_ONLY_KEYS.some((t) => present.has(t));
}

// Columns offered in the preview at most: a stray cell far to the left
// costs nothing, and a sheet of thousands of filled columns stays usable.
export const MAX_OFFERED_COLUMNS = 200;

// The columns that hold a value in the header or under it, in order; those
// a field was found for always, the others up to the bound.
function columnsWithData(rows, from, byCol, always = []) {
  const seen = new Set(always);
  for (let i = Math.max(0, from); i < rows.length; i++) {
    for (const key of Object.keys(rows[i])) seen.add(Number(key));
  }
  const all = [...seen].sort((a, b) => a - b);
  if (all.length <= MAX_OFFERED_COLUMNS) return all;
  const room = MAX_OFFERED_COLUMNS - byCol.size;
  let others = 0;
  return all.filter((col) => byCol.has(col) || always.includes(col) || others++ < room);
}

function isNumeric(cell) {
  return typeof cell === 'number' || (readAmount(cell).amount !== undefined);
}

// A quantity column of words ("موجود", "ندارد") is a status column.
function settleQuantity(columns, rows, start) {
  const quantity = columns.find((c) => c.field === 'quantity');
  if (!quantity || columns.some((c) => c.field === 'status')) return;
  let numbers = 0;
  let words = 0;
  for (let i = start; i < Math.min(rows.length, start + 200); i++) {
    const cell = rows[i][quantity.col];
    if (isBlankCell(cell)) continue;
    if (isNumeric(cell)) numbers++;
    else words++;
  }
  if (words > numbers) quantity.field = 'status';
}

// A column's unit: from its own title when that names one (unitFrom
// 'title'), else from the upper title of its group in a header of two rows
// ('group'), else the shop's own ('shop'); a column without a title may
// then take its neighbour's (see unitsByNeighbours).
function makeColumns(rows, headerIndex, byCol, titles, shopUnit, always, header = {}) {
  const { texts = [], groups = [], lowers = [] } = header;
  return columnsWithData(rows, headerIndex, byCol, always).map((col) => {
    const title = texts[col] ?? (headerIndex >= 0 ? cellText(rows[headerIndex][col]) : '');
    const field = byCol.get(col) ?? null;
    const column = { col, letter: columnName(col), title, field, unit: shopUnit, unitFrom: 'shop' };
    const own = groups[col] ? readTitle(lowers[col]).unit : titles[col] && titles[col].unit;
    const group = groups[col] ? readTitle(groups[col]).unit : null;
    if (own) Object.assign(column, { unit: own, unitFrom: 'title' });
    else if (group) Object.assign(column, { unit: group, unitFrom: 'group', unitSource: groups[col] });
    return column;
  });
}

// A column without a title whose values are amounts takes the unit of the
// column beside it that has amounts too and a unit from its title or group
// (unitFrom 'neighbour', unitSource the neighbour's letter).
function unitsByNeighbours(columns, rows, start) {
  const byCol = new Map(columns.map((c) => [c.col, c]));
  const amounts = new Map();
  const holdsAmounts = (c) => {
    if (!amounts.has(c.col)) amounts.set(c.col, isAmounts(columnShape(rows, c.col, start)));
    return amounts.get(c.col);
  };
  for (const column of columns) {
    if (column.title !== '' || column.unitFrom !== 'shop') continue;
    const named = [byCol.get(column.col - 1), byCol.get(column.col + 1)]
      .find((n) => n && (n.unitFrom === 'title' || n.unitFrom === 'group') && holdsAmounts(n));
    if (named && holdsAmounts(column)) Object.assign(column, { unit: named.unit, unitFrom: 'neighbour', unitSource: named.letter });
  }
}

// The upper row's title over each column of a header of two rows: a merged
// cell's over every column it covers; a title with no merge (a CSV, which
// keeps none) over the columns right of it that the lower row titles while
// the upper row leaves them empty, when it has a lower title itself; a
// price group's title stops at a whole title of another kind ("وضعیت").
// `tops.grouped` holds the columns of such spread titles over two or more.
function upperTitles(upper, lower, spans, cols) {
  const tops = [];
  tops.grouped = new Set();
  let spread = null;
  for (const col of cols) {
    const span = spans.find((m) => col >= m.from && col <= m.to);
    if (span) {
      tops[col] = cellText(upper[span.from]);
      spread = null;
      continue;
    }
    const own = cellText(upper[col]);
    const under = cellText(lower[col]);
    if (own !== '') {
      tops[col] = own;
      spread = under !== '' ? { text: own, next: col + 1 } : null;
    } else if (spread && spread.next === col && under !== '' && !endsPriceGroup(spread.text, under)) {
      tops[col] = spread.text;
      tops.grouped.add(col - 1).add(col);
      spread.next = col + 1;
    } else {
      spread = null;
    }
  }
  return tops;
}

const namesPrice = (text) => PRICE_FIELDS.some((f) => scoreTitle(readTitle(text), f) > 0);
const wholeOtherTitle = (text) => FIELDS.some((f) => !PRICE_FIELDS.includes(f) && scoreTitle(readTitle(text), f) >= 1000);

function endsPriceGroup(group, under) {
  return namesPrice(group) && wholeOtherTitle(under);
}

// A header of two rows: each column's upper title joined with the title
// under it ("قیمت‌ها (تومان)" over "فروش"); a title with nothing under it
// stands alone. The lower title alone is weighed too, so an upper title
// over the name and code columns ("مشخصات کالا" over "نام") hides neither.
// None when the lower row holds an amount (it is a data row), or when the
// upper row is one title merged over the whole lower row (a title line).
function twoRowTitles(rows, merges, i) {
  const upper = rows[i];
  const lower = rows[i + 1];
  if (!lower) return null;
  const lowerKeys = Object.keys(lower).map(Number);
  if (lowerKeys.some((k) => typeof lower[k] !== 'string' || !readAmount(lower[k]).error)) return null;
  const spans = merges.filter((m) => m.row === i && lowerKeys.filter((k) => k >= m.from && k <= m.to).length >= 2);
  const upperKeys = Object.keys(upper).map(Number);
  if (spans.length === 1 && upperKeys.length === 1 && lowerKeys.every((k) => k >= spans[0].from && k <= spans[0].to)) return null;
  const cols = new Set([...upperKeys, ...lowerKeys]);
  for (const m of spans) for (let c = m.from; c <= m.to; c++) cols.add(c);
  const sorted = [...cols].sort((a, b) => a - b);
  const tops = upperTitles(upper, lower, spans, sorted);
  // Without a merge to say so, the lower row titles only columns the upper
  // one leaves empty or groups: a first data row under one title each is
  // no second header row.
  if (!spans.length && lowerKeys.some((k) => cellText(lower[k]) !== '' && cellText(upper[k]) !== '' && !tops.grouped.has(k))) return null;
  const texts = [];
  const variants = [];
  const groups = [];
  const lowers = [];
  for (const col of sorted) {
    const top = tops[col] || '';
    const under = cellText(lower[col]);
    const text = top && under ? top + ' ' + under : top || under;
    if (!text) continue;
    texts[col] = text;
    if (top && under) {
      variants[col] = [under];
      groups[col] = top;
      lowers[col] = under;
    }
  }
  return { texts, variants, groups, lowers, merged: spans.length > 0 };
}

// The first of the first 20 rows that names the product and one field
// more, alone or with the row under it as a header of two rows. Two rows
// are read as the header when they name more fields than the lower row
// alone, and, without a merged cell to say so, more than the upper row
// alone as well.
function findHeader(rows, merges = []) {
  for (let i = 0; i < Math.min(20, rows.length); i++) {
    const { titles, byCol } = matchTitles(rows[i]);
    const fields = new Set(byCol.values());
    const joined = twoRowTitles(rows, merges, i);
    if (joined) {
      const two = matchTitles(joined.texts, joined.variants);
      const twoFields = new Set(two.byCol.values());
      const lowerFields = new Set(matchTitles(rows[i + 1]).byCol.values());
      const beatsUpper = joined.merged ? twoFields.size >= fields.size : twoFields.size > fields.size;
      if (twoFields.has('name') && twoFields.size >= 2 && beatsUpper && twoFields.size > lowerFields.size) {
        return { index: i, rowsUsed: 2, titles: two.titles, byCol: two.byCol, texts: joined };
      }
    }
    if (fields.has('name') && fields.size >= 2) return { index: i, rowsUsed: 1, titles, byCol, texts: {} };
  }
  return null;
}

function fitsHeaderless(rows) {
  for (let i = 0; i < Math.min(8, rows.length); i++) {
    if ([3, 4, 5].every((c) => cellText(rows[i][c]) !== '')) return true;
  }
  return false;
}

function headerMapping(sheet, sheetIndex, header, shopUnit) {
  const start = header.index + header.rowsUsed;
  const woo = header.rowsUsed === 1 ? wooCommerceColumns(sheet.rows[header.index]) : null;
  const columns = makeColumns(sheet.rows, header.index, woo ? woo.byCol : header.byCol, header.titles, shopUnit, [], header.texts);
  if (woo) {
    for (const column of columns) if (woo.offered.has(column.col)) column.likely = woo.offered.get(column.col);
  } else {
    settleQuantity(columns, sheet.rows, start);
    offerLikely(columns, sheet.rows, start);
    unitsByNeighbours(columns, sheet.rows, start);
  }
  // Counted over every row where a sample holds numbers, or holds nothing
  // (its values come further down).
  for (const c of columns) {
    if (c.title !== '') continue;
    const sample = columnShape(sheet.rows, c.col, start);
    if (sample.amounts > 0 || sample.filled === 0) c.numbers = countNumbers(sheet.rows, c.col, start);
  }
  let layout = isOwnHeader(sheet.rows[header.index]) ? 'own' : 'header';
  if (woo) layout = 'woocommerce';
  return {
    sheet: sheetIndex, sheetName: sheet.name, headerRow: header.index, headerRows: header.rowsUsed, firstDataRow: start,
    layout, statusCodeColumn: -1, columns,
  };
}

// A column no title was understood for, whose values fit a field, is
// offered for it (column.likely): a barcode, the status, a price, a link,
// and in a sheet without titles the name; a row number 1…n is offered
// for nothing. The user decides.
function offerLikely(columns, rows, start, { names = false } = {}) {
  const taken = new Set(columns.map((c) => c.field).filter(Boolean));
  for (const column of columns) {
    if (column.field) continue;
    const guess = likelyField(columnShape(rows, column.col, start), taken, { priceFields: PRICE_FIELDS, names });
    if (guess) {
      column.likely = guess;
      taken.add(guess);
    }
  }
}

// Older price lists without a header row: A status text, B status code,
// C price, D name, E category, F link. Offered only when the values fit
// it (amounts in C, words in D).
function oldLayoutFits(rows) {
  return fitsHeaderless(rows) && isAmounts(columnShape(rows, 2, 0)) && isTexts(columnShape(rows, 3, 0));
}

// A first row of titles nobody knows: every cell text, none an amount,
// over a column whose values are amounts or dates.
function isTitleRow(rows) {
  const first = rows[0];
  const keys = Object.keys(first).map(Number);
  if (keys.length < 2 || rows.length < 2) return false;
  if (keys.some((k) => typeof first[k] !== 'string' || !readAmount(first[k]).error)) return false;
  return keys.some((k) => {
    const shape = columnShape(rows, k, 1);
    return shape.filled > 0 && (shape.amounts + shape.dates) >= shape.filled * 0.8;
  });
}

/**
 * A sheet without a header we know: no column feeds a field until the user
 * says so (`unnamed`); a first row of unknown titles is shown as titles and
 * not imported. `productList` says whether some column reads as names
 * beside prices or codes; `oldLayout` whether the old headerless layout
 * fits its values. Null when neither: the sheet is plainly no product
 * list (unless `always`, for a sheet the user picked).
 */
function unnamedMapping(sheet, sheetIndex, shopUnit, { always = false } = {}) {
  const rows = sheet.rows;
  const titleRow = isTitleRow(rows) ? 0 : -1;
  const start = titleRow + 1;
  const titles = titleRow === 0 ? matchTitles(rows[0]).titles : [];
  const columns = makeColumns(rows, titleRow, new Map(), titles, shopUnit, []);
  const productList = readsAsProducts(rows, columns.map((c) => c.col), start);
  const oldLayout = titleRow < 0 && oldLayoutFits(rows);
  if (!always && !productList && !oldLayout) return null;
  // Values of a sheet that is no product list are offered for nothing.
  if (productList) offerLikely(columns, rows, start, { names: true });
  return {
    sheet: sheetIndex, sheetName: sheet.name, headerRow: titleRow, headerRows: titleRow < 0 ? 0 : 1, firstDataRow: start,
    layout: 'headerless', statusCodeColumn: -1, columns, unnamed: true, productList, oldLayout,
  };
}

// The old headerless layout put on a mapping, as the user asked.
export function applyOldLayout(mapping) {
  const fields = new Map(HEADERLESS);
  const columns = mapping.columns.map((c) => ({ ...c, field: fields.get(c.col) ?? null }));
  for (const [col, field] of fields) {
    if (!columns.some((c) => c.col === col)) columns.push({ col, letter: columnName(col), title: '', field, unit: columns[0]?.unit || RIAL, unitFrom: 'shop' });
  }
  columns.sort((a, b) => a.col - b.col);
  return { ...mapping, columns, statusCodeColumn: HEADERLESS_STATUS_CODE };
}

// The mapping of one sheet: by its header row, else one without titles
// the user is to name, else null. `headerOnly` says a header was found
// with no data under it.
export function sheetLayout(sheet, sheetIndex, { unit = RIAL } = {}) {
  const shopUnit = unit === TOMAN ? TOMAN : RIAL;
  const header = findHeader(sheet.rows, sheet.merges);
  if (header && header.index + header.rowsUsed < sheet.rows.length) return headerMapping(sheet, sheetIndex, header, shopUnit);
  if (header) return { headerOnly: true };
  if (sheet.rows.length >= 2) return unnamedMapping(sheet, sheetIndex, shopUnit);
  return null;
}

// A sheet in which no layout was found, as the user may still map it:
// without titles, no column feeding any field.
export function bareLayout(sheet, sheetIndex, { unit = RIAL } = {}) {
  return unnamedMapping(sheet, sheetIndex, unit === TOMAN ? TOMAN : RIAL, { always: true });
}

// The sheet and mapping to import from: the first sheet (visible ones
// first) with a header row that has data under it, else the first without
// one that reads as a product list, else the first without one that has
// the old headerless layout's shape. Amounts whose title and cell name no unit are read in
// `unit`, the shop's own. Throws the Persian failure texts (codes noSheet,
// noData, noLayout).
export function chooseLayout(workbook, options = {}) {
  const sheets = workbook.sheets;
  if (!sheets.length) throw layoutError(XLSX_NO_SHEET, 'noSheet');
  if (!sheets.some((s) => s.rows.length >= 2)) throw layoutError(XLSX_NO_DATA, 'noData');
  const order = sheets.map((s, i) => i).sort((a, b) => (sheets[a].hidden ? 1 : 0) - (sheets[b].hidden ? 1 : 0) || a - b);
  let headerWithoutData = false;
  let headerless = null;
  for (const i of order) {
    const found = sheetLayout(sheets[i], i, options);
    if (!found) continue;
    if (found.headerOnly) headerWithoutData = true;
    else if (found.layout !== 'headerless') return found;
    else if (!headerless || (found.productList && !headerless.productList)) headerless = found;
  }
  if (headerless) return headerless;
  throw headerWithoutData ? layoutError(XLSX_NO_DATA, 'noData') : layoutError(XLSX_NO_LAYOUT, 'noLayout');
}

// The sheets a user may choose among: those that hold rows, with the
// number of their rows.
export function sheetsWithRows(workbook) {
  return workbook.sheets.map((sheet, index) => ({ index, name: sheet.name, rows: sheet.rows.length, hidden: !!sheet.hidden }))
    .filter((s) => s.rows > 0);
}

// What the preview says first, before the columns: a sheet without titles
// the user is to name, one that reads as no product list, no name column.
export function mappingAlerts(mapping) {
  const alerts = [];
  const named = mapping.columns.some((c) => c.field === 'name');
  if (mapping.unnamed && !named) {
    alerts.push((mapping.headerRow < 0
      ? 'این شیت ردیف عنوان ندارد و ستون‌ها از جای خود شناخته نمی‌شوند.'
      : 'عنوان ستون‌های این شیت شناخته نشد؛ ردیف ' + persianNumber(1) + ' عنوان ستون‌ها گرفته شد و وارد نمی‌شود.')
      + ' فیلد هر ستون را خودتان انتخاب کنید؛ دست‌کم ستون «' + FIELD_LABELS.name + '».');
  }
  if (mapping.unnamed && !mapping.productList) {
    alerts.push('این شیت فهرست کالا به نظر نمی‌رسد: هیچ ستونی نام‌هایی کنار قیمت یا کد ندارد. اگر شیت دیگری فهرست کالاست، آن را انتخاب کنید.');
  }
  if (!named) {
    alerts.push('تا ستونی برای «' + FIELD_LABELS.name + '» انتخاب نشود، چیزی وارد نمی‌شود.');
  }
  return alerts;
}

// Columns without a title that hold numbers and feed no field: named, so
// that amounts under a lost title are not left out without a word.
function untitledProblems(mapping) {
  return mapping.columns.filter((c) => c.title === '' && !c.field && c.numbers > 0)
    .map((c) => 'ستون ' + c.letter + ' عنوان ندارد؛ ' + persianNumber(c.numbers) + ' مقدار عددی دارد');
}

// Price columns some of whose cells name a unit and some not: how many of
// each, and the unit the others were read in. `plan.mixedUnits` counts them.
export function mixedUnitProblems(plan, mapping) {
  const byCol = new Map(mapping.columns.map((c) => [c.col, c]));
  return (plan.mixedUnits || []).map(({ col, withUnit, without, named, readIn }) => {
    const c = byCol.get(col);
    const units = Object.entries(named).map(([unit, n]) => persianNumber(n) + ' ' + UNIT_LABELS[unit]).join('، ');
    return 'ستون ' + c.letter + (c.title ? ' «' + c.title + '»' : '') + ': ' + persianNumber(withUnit) + ' مقدار واحد خود را دارند ('
      + units + ') و ' + persianNumber(without) + ' مقدار بی‌واحدند؛ مقدارهای بی‌واحد به ' + UNIT_LABELS[readIn] + ' خوانده شدند.';
  });
}

// Problems of the whole file, not of a row: no price column, no status
// column, the names and prices kept on different sheets, and columns with
// numbers but no title. A sheet whose name column is still to be chosen
// has none yet (mappingAlerts says what to do).
export function fileProblems(workbook, mapping) {
  const problems = [];
  const fields = new Set(mapping.columns.map((c) => c.field).filter(Boolean));
  if (!fields.has('name')) return problems;
  const hasPrice = PRICE_FIELDS.some((f) => fields.has(f));
  if (!hasPrice) {
    const other = workbook.sheets.findIndex((sheet, i) => i !== mapping.sheet && sheetHasPrices(sheet));
    if (other >= 0) {
      problems.push('نام کالاها در شیت «' + mapping.sheetName + '» است و قیمت‌ها در شیت «' + workbook.sheets[other].name
        + '». هر بار یک شیت وارد می‌شود؛ ستون قیمت را کنار نام کالاها در همان شیت بگذارید و دوباره وارد کنید.');
    }
    problems.push('در این فایل ستونی برای قیمت نیست؛ قیمتی وارد نمی‌شود، کالاهای جدید بدون قیمت ثبت می‌شوند و قیمت کالاهای موجود تغییر نمی‌کند.');
  }
  if (!fields.has('status') && !fields.has('quantity')) {
    problems.push('در این فایل ستونی برای وضعیت نیست؛ کالاهای جدید «موجود» ثبت می‌شوند و وضعیت کالاهای موجود تغییر نمی‌کند.');
  }
  problems.push(...untitledProblems(mapping));
  return problems;
}

function sheetHasPrices(sheet) {
  const header = findHeader(sheet.rows, sheet.merges);
  if (header) return [...header.byCol.values()].some((f) => PRICE_FIELDS.includes(f));
  // A sheet of prices without names has no header we know: any price title.
  return sheet.rows.slice(0, 20).some((row) => Object.values(row).some((v) => PRICE_FIELDS.some((f) => scoreTitle(readTitle(v), f) > 0)));
}

// field -> column (-1 when no column feeds it).
export function fieldColumns(mapping) {
  const cols = Object.fromEntries(FIELDS.map((f) => [f, -1]));
  for (const c of mapping.columns) if (c.field) cols[c.field] = c.col;
  return cols;
}

// The user's choice for one column: a field (taken from the column that
// had it) or null to ignore the column. Returns a new mapping.
export function setColumnField(mapping, col, field) {
  if (field !== null && !FIELDS.includes(field)) throw new Error('unknown field ' + field);
  const columns = mapping.columns.map((c) => {
    if (c.col === col) return { ...c, field };
    return field !== null && c.field === field ? { ...c, field: null } : c;
  });
  // The old layout's status code stands beside its status column only.
  const status = columns.find((c) => c.field === 'status');
  const statusCodeColumn = status && status.col === 0 ? mapping.statusCodeColumn : -1;
  return { ...mapping, columns, statusCodeColumn };
}

// The unit of a price column, as the user chose it: 'rial' or 'toman'.
// Returns a new mapping.
export function setColumnUnit(mapping, col, unit) {
  if (unit !== RIAL && unit !== TOMAN) throw new Error('unknown unit ' + unit);
  return { ...mapping, columns: mapping.columns.map((c) => (c.col === col ? { ...c, unit, unitFrom: 'user' } : c)) };
}
