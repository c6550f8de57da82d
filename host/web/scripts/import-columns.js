// Which column of a sheet feeds which product field: header titles scored
// by meaning under the folding rule, the header row and the sheet found,
// and a mapping the preview shows and the user may change.

import { foldText } from './text-fold.js';
import { cellText, isBlankCell, columnName } from './sheet-cell.js';
import { readAmount } from './amount-text.js';

export const XLSX_NO_SHEET = 'شیت اکسل پیدا نشد.';
export const XLSX_NO_DATA = 'فایل اکسل داده قابل ورود ندارد.';
export const XLSX_NO_LAYOUT = 'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.';

export const PRICE_FIELDS = ['price', 'discountPrice', 'purchasePrice', 'wholesalePrice', 'consumerPrice'];
export const FIELDS = ['name', 'sku', 'description', 'category', ...PRICE_FIELDS, 'status', 'quantity', 'url'];

// What the preview's selectors call the fields.
export const FIELD_LABELS = Object.freeze({
  name: 'نام کالا',
  sku: 'کد کالا',
  description: 'توضیحات',
  category: 'دسته‌بندی',
  price: 'قیمت فروش',
  discountPrice: 'قیمت تخفیف‌دار',
  purchasePrice: 'قیمت خرید',
  wholesalePrice: 'قیمت همکاری',
  consumerPrice: 'قیمت مصرف‌کننده',
  status: 'وضعیت',
  quantity: 'موجودی (تعداد)',
  url: 'لینک محصول',
});
export const IGNORE_LABEL = 'نادیده گرفتن';

// The titles of our own workbook, A to H, and of the import template.
export const OWN_TITLES = ['ردیف', 'لینک محصول', 'کد یا مدل', 'نام کالا', 'توضیحات', 'دسته‌بندی', 'قیمت (ریال)', 'وضعیت'];
export const TEMPLATE_TITLES = ['نام کالا', 'کد کالا', 'توضیحات', 'دسته‌بندی', 'قیمت فروش', 'قیمت تخفیف‌دار',
  'قیمت خرید', 'قیمت همکاری', 'قیمت مصرف‌کننده', 'وضعیت', 'لینک محصول'];

function layoutError(message, code) {
  const error = new Error(message);
  error.code = code;
  return error;
}

// Older price lists without a header row: A status text, B status code,
// C price, D name, E category, F link.
const HEADERLESS = [[0, 'status'], [2, 'price'], [3, 'name'], [4, 'category'], [5, 'url']];
const HEADERLESS_STATUS_CODE = 1;

const UNIT_TOKENS = new Map([['تومان', 'toman'], ['تومن', 'toman'], ['ت', 'toman'], ['toman', 'toman'], ['irt', 'toman'],
  ['ریال', 'rial'], ['rial', 'rial'], ['irr', 'rial'], ['rls', 'rial']]);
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

function isOwnHeader(headerRow) {
  const own = new Set(OWN_TITLES.map(foldText));
  const present = new Set(Object.values(headerRow).map((v) => foldText(cellText(v))).filter((t) => own.has(t)));
  return present.size >= 5 && ['ردیف', 'کد یا مدل', 'قیمت (ریال)'].some((t) => present.has(foldText(t)));
}

// The highest column with a value in the header or the first data rows.
function lastColumn(rows, from, to) {
  let last = -1;
  for (let i = from; i < Math.min(to, rows.length); i++) {
    const keys = Object.keys(rows[i]);
    if (keys.length) last = Math.max(last, Number(keys[keys.length - 1]));
  }
  return last;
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

function makeColumns(rows, headerIndex, byCol, titles) {
  const last = lastColumn(rows, Math.max(0, headerIndex), headerIndex + 51);
  const columns = [];
  for (let col = 0; col <= last; col++) {
    const header = headerIndex >= 0 ? cellText(rows[headerIndex][col]) : '';
    const field = byCol.get(col) ?? null;
    const unit = titles[col] && titles[col].unit === 'toman' ? 'toman' : 'rial';
    columns.push({ col, letter: columnName(col), title: header, field, unit });
  }
  return columns;
}

// The first of the first 20 rows that names the product and one field more.
function findHeader(rows) {
  for (let i = 0; i < Math.min(20, rows.length); i++) {
    const { titles, byCol } = matchTitles(rows[i]);
    const fields = new Set(byCol.values());
    if (fields.has('name') && fields.size >= 2) return { index: i, titles, byCol };
  }
  return null;
}

function fitsHeaderless(rows) {
  for (let i = 0; i < Math.min(8, rows.length); i++) {
    if ([3, 4, 5].every((c) => cellText(rows[i][c]) !== '')) return true;
  }
  return false;
}

function headerMapping(sheet, sheetIndex, header) {
  const start = header.index + 1;
  const columns = makeColumns(sheet.rows, header.index, header.byCol, header.titles);
  settleQuantity(columns, sheet.rows, start);
  return {
    sheet: sheetIndex, sheetName: sheet.name, headerRow: header.index, firstDataRow: start,
    layout: isOwnHeader(sheet.rows[header.index]) ? 'own' : 'header', statusCodeColumn: -1, columns,
  };
}

function headerlessMapping(sheet, sheetIndex) {
  const byCol = new Map(HEADERLESS);
  const columns = makeColumns(sheet.rows, -1, byCol, []);
  while (columns.length < 6) columns.push({ col: columns.length, letter: columnName(columns.length), title: '', field: byCol.get(columns.length) ?? null, unit: 'rial' });
  return {
    sheet: sheetIndex, sheetName: sheet.name, headerRow: -1, firstDataRow: 0,
    layout: 'headerless', statusCodeColumn: HEADERLESS_STATUS_CODE, columns,
  };
}

// The sheet and mapping to import from: the first sheet (visible ones
// first) with a header row that has data under it, else the first with the
// headerless layout. Throws the Persian failure texts (codes noSheet,
// noData, noLayout).
export function chooseLayout(workbook) {
  const sheets = workbook.sheets;
  if (!sheets.length) throw layoutError(XLSX_NO_SHEET, 'noSheet');
  if (!sheets.some((s) => s.rows.length >= 2)) throw layoutError(XLSX_NO_DATA, 'noData');
  const order = sheets.map((s, i) => i).sort((a, b) => (sheets[a].hidden ? 1 : 0) - (sheets[b].hidden ? 1 : 0) || a - b);
  let headerWithoutData = false;
  for (const i of order) {
    const header = findHeader(sheets[i].rows);
    if (!header) continue;
    if (header.index + 1 < sheets[i].rows.length) return headerMapping(sheets[i], i, header);
    headerWithoutData = true;
  }
  for (const i of order) {
    if (sheets[i].rows.length >= 2 && fitsHeaderless(sheets[i].rows)) return headerlessMapping(sheets[i], i);
  }
  throw headerWithoutData ? layoutError(XLSX_NO_DATA, 'noData') : layoutError(XLSX_NO_LAYOUT, 'noLayout');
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

// The unit of a price column: 'rial' or 'toman'. Returns a new mapping.
export function setColumnUnit(mapping, col, unit) {
  if (unit !== 'rial' && unit !== 'toman') throw new Error('unknown unit ' + unit);
  return { ...mapping, columns: mapping.columns.map((c) => (c.col === col ? { ...c, unit } : c)) };
}
