// Which column of a sheet feeds which product field: header titles scored
// by meaning under the folding rule, the header row and the sheet found,
// and a mapping the preview shows and the user may change.

import { foldText } from '../text/text-fold.js';
import { cellText, isBlankCell, columnName } from '../sheets/sheet-cell.js';
import { readAmount, readStatus } from '../text/amount-text.js';
import { PRICE_FIELDS, PRICE_LABELS } from '../product/product.js';
import { RIAL, TOMAN, RIAL_WORDS, TOMAN_WORDS, UNIT_LABELS } from '../product/money.js';
import { XLSX_TITLES } from '../outputs/workbook-write.js';
import { wooCommerceColumns } from './woocommerce-columns.js';

export { PRICE_FIELDS };

export const XLSX_NO_SHEET = 'شیت اکسل پیدا نشد.';
export const XLSX_NO_DATA = 'فایل اکسل داده قابل ورود ندارد.';
export const XLSX_NO_LAYOUT = 'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.';

export const FIELDS = ['name', 'sku', 'description', 'category', ...PRICE_FIELDS, 'status', 'quantity', 'url'];

// What the preview's selectors call the fields.
export const FIELD_LABELS = Object.freeze({
  name: 'نام کالا',
  sku: 'کد کالا',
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
      'بارکد', 'کد انبار', 'code', 'product code', 'item code', 'barcode', 'part number', 'شماره فنی', 'پارت نامبر'],
    words: ['کد', 'شناسه', 'sku', 'بارکد', 'مدل', 'code', 'barcode', 'part number'],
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
// description.
export function matchTitles(headerRow) {
  const titles = [];
  const pairs = [];
  for (const key of Object.keys(headerRow)) {
    const col = Number(key);
    const title = readTitle(headerRow[col]);
    titles[col] = title;
    const ofCell = [];
    FIELDS.forEach((field, order) => {
      const score = scoreTitle(title, field);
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

// A column's unit comes from its title when the title names one
// (unitFrom 'title'), else it is the shop's own unit (unitFrom 'shop').
function makeColumns(rows, headerIndex, byCol, titles, shopUnit, always, headerTexts = []) {
  return columnsWithData(rows, headerIndex, byCol, always).map((col) => {
    const header = headerTexts[col] ?? (headerIndex >= 0 ? cellText(rows[headerIndex][col]) : '');
    const field = byCol.get(col) ?? null;
    const named = titles[col] && titles[col].unit;
    return { col, letter: columnName(col), title: header, field, unit: named || shopUnit, unitFrom: named ? 'title' : 'shop' };
  });
}

// A header of two rows: the upper row's titles spread over the columns
// their merged cells cover, each joined with the title under it
// ("قیمت‌ها (تومان)" over "فروش"); a title with nothing under it stands
// alone. Only when the upper row merges cells over two or more titles of
// the lower one: a header over a first data row is no such header.
function twoRowTitles(rows, merges, i) {
  const upper = rows[i];
  const lower = rows[i + 1];
  if (!lower) return null;
  const spans = merges.filter((m) => m.row === i
    && Object.keys(lower).filter((k) => Number(k) >= m.from && Number(k) <= m.to).length >= 2);
  if (!spans.length) return null;
  if (Object.values(lower).some((v) => typeof v === 'number')) return null;
  const texts = [];
  const cols = new Set([...Object.keys(upper), ...Object.keys(lower)].map(Number));
  for (const m of spans) for (let c = m.from; c <= m.to; c++) cols.add(c);
  for (const col of cols) {
    const span = spans.find((m) => col >= m.from && col <= m.to);
    const top = cellText(span ? upper[span.from] : upper[col]);
    const under = cellText(lower[col]);
    const text = top && under ? top + ' ' + under : top || under;
    if (text) texts[col] = text;
  }
  return texts;
}

// The first of the first 20 rows that names the product and one field
// more, alone or with the row under it as a header of two rows.
function findHeader(rows, merges = []) {
  for (let i = 0; i < Math.min(20, rows.length); i++) {
    const { titles, byCol } = matchTitles(rows[i]);
    const fields = new Set(byCol.values());
    const joined = twoRowTitles(rows, merges, i);
    if (joined) {
      const two = matchTitles(joined);
      const twoFields = new Set(two.byCol.values());
      if (twoFields.has('name') && twoFields.size >= 2 && twoFields.size >= fields.size) {
        return { index: i, rowsUsed: 2, titles: two.titles, byCol: two.byCol, texts: joined };
      }
    }
    if (fields.has('name') && fields.size >= 2) return { index: i, rowsUsed: 1, titles, byCol, texts: [] };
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
  }
  let layout = isOwnHeader(sheet.rows[header.index]) ? 'own' : 'header';
  if (woo) layout = 'woocommerce';
  return {
    sheet: sheetIndex, sheetName: sheet.name, headerRow: header.index, headerRows: header.rowsUsed, firstDataRow: start,
    layout, statusCodeColumn: -1, columns,
  };
}

// A column no title was understood for, whose values are mostly amounts
// or mostly availability words, is offered as a price or the status
// (column.likely); the user decides.
function offerLikely(columns, rows, start) {
  const taken = new Set(columns.map((c) => c.field).filter(Boolean));
  for (const column of columns) {
    if (column.field) continue;
    let amounts = 0;
    let statuses = 0;
    let filled = 0;
    for (let i = start; i < Math.min(rows.length, start + 50); i++) {
      const cell = rows[i][column.col];
      if (isBlankCell(cell)) continue;
      filled++;
      if (typeof cell === 'string' && readStatus(cell) !== null && !isNumeric(cell)) statuses++;
      else if (isNumeric(cell) && readAmount(cell).amount >= 0) amounts++;
    }
    if (filled < 1) continue;
    const guess = statuses * 10 >= filled * 8 ? 'status'
      : (amounts * 10 >= filled * 8 ? PRICE_FIELDS.find((f) => !taken.has(f)) : null);
    if (guess && !taken.has(guess)) {
      column.likely = guess;
      taken.add(guess);
    }
  }
}

function headerlessMapping(sheet, sheetIndex, shopUnit) {
  const byCol = new Map(HEADERLESS);
  const columns = makeColumns(sheet.rows, -1, byCol, [], shopUnit, [0, 1, 2, 3, 4, 5]);
  return {
    sheet: sheetIndex, sheetName: sheet.name, headerRow: -1, headerRows: 0, firstDataRow: 0,
    layout: 'headerless', statusCodeColumn: HEADERLESS_STATUS_CODE, columns,
  };
}

// The mapping of one sheet: by its header row, else the headerless layout,
// else null. `headerOnly` says a header was found with no data under it.
export function sheetLayout(sheet, sheetIndex, { unit = RIAL } = {}) {
  const shopUnit = unit === TOMAN ? TOMAN : RIAL;
  const header = findHeader(sheet.rows, sheet.merges);
  if (header && header.index + header.rowsUsed < sheet.rows.length) return headerMapping(sheet, sheetIndex, header, shopUnit);
  if (sheet.rows.length >= 2 && fitsHeaderless(sheet.rows)) return headerlessMapping(sheet, sheetIndex, shopUnit);
  return header ? { headerOnly: true } : null;
}

// A sheet in which no layout was found, as the user may still map it: its
// first row as titles, no column feeding any field.
export function bareLayout(sheet, sheetIndex, { unit = RIAL } = {}) {
  const shopUnit = unit === TOMAN ? TOMAN : RIAL;
  const columns = makeColumns(sheet.rows, 0, new Map(), [], shopUnit);
  return {
    sheet: sheetIndex, sheetName: sheet.name, headerRow: 0, headerRows: 1, firstDataRow: 1,
    layout: 'header', statusCodeColumn: -1, columns,
  };
}

// The sheet and mapping to import from: the first sheet (visible ones
// first) with a header row that has data under it, else the first with the
// headerless layout. Amounts whose title and cell name no unit are read in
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
    else if (!headerless) headerless = found;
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

// Problems of the whole file, not of a row: no price column, no status
// column, and the names and prices kept on different sheets.
export function fileProblems(workbook, mapping) {
  const problems = [];
  const fields = new Set(mapping.columns.map((c) => c.field).filter(Boolean));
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
  return { ...mapping, columns };
}

// The unit of a price column, as the user chose it: 'rial' or 'toman'.
// Returns a new mapping.
export function setColumnUnit(mapping, col, unit) {
  if (unit !== RIAL && unit !== TOMAN) throw new Error('unknown unit ' + unit);
  return { ...mapping, columns: mapping.columns.map((c) => (c.col === col ? { ...c, unit, unitFrom: 'user' } : c)) };
}
